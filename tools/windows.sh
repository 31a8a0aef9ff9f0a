#!/usr/bin/env bash
# Builds morvane for 64-bit Windows on Debian 12, as root or with sudo:
#
#   bash tools/windows.sh          build-windows/morvane.exe and build-windows/morvane-windows.zip
#   bash tools/windows.sh --test   the same, then the show under Wine (tests/windows/wine_test.sh)
#
# It installs Debian's MinGW-w64 cross compiler, builds libxmp for Windows
# from Debian's source package once and keeps it beside ccache's cache
# (~/.cache/morvane/, tools/lib/debian_source.sh), and cross-builds the
# program against the real Windows headers.
# Where Wine cannot be installed, --test says so in one line and skips.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
. tools/lib/install.sh
. tools/lib/ccache.sh
. tools/lib/options.sh
. tools/lib/debian_source.sh
take_option mode build --test=test -- "$@"
build=${MORVANE_WINDOWS_BUILD:-build-windows}

install_missing "${WINDOWS_PACKAGES[@]}"
jobs=$(nproc)
use_ccache

# libxmp as a static library for Windows, from the same source as Debian's
# own libxmp: the Windows program decodes exactly as the Linux one.
build_libxmp() {
  ./configure -q --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --enable-static --disable-shared \
    --prefix="$prefix" && make -s -j "$jobs" && make -s install DESTDIR="$staging"
}
libxmp=$(library_from_debian_source libxmp libxmp-dev libxmp.a g++-mingw-w64-x86-64-posix build_libxmp)

echo "== morvane.exe"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$libxmp" -UXMP_INCLUDE_DIR -UXMP_LIBRARY "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
# The README as Windows' own editors show it, with CR LF line ends.
rm -f "$build/morvane-windows.zip"
(cd "$build" && cp ../packaging/windows/README.txt README.txt && zip -q -X -l morvane-windows.zip README.txt &&
  zip -q -X morvane-windows.zip morvane.exe && rm README.txt)
echo "built $build/morvane.exe ($(stat -c %s "$build/morvane.exe") bytes) and $build/morvane-windows.zip"

[ "$mode" = test ] || exit 0
if ! install_missing "${WINE_PACKAGES[@]}" || ! command -v wine >/dev/null; then
  echo "Windows tests: skipped, Wine cannot be installed on this machine"
  exit 0
fi
# The host's side of the tests: the screenshots' judge, the paced sound card
# and the sound check, from the Linux build (made here where it is missing).
host=${MORVANE_HOST_BUILD:-build}
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
[ -f "$host/CMakeCache.txt" ] || cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$host" -j "$jobs" --target screen_judge paced_sound compare_sound >/dev/null
exec bash tests/windows/wine_test.sh "$build" "$host"

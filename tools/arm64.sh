#!/usr/bin/env bash
# Builds morvane and its tests for 64-bit ARM on Debian 12, as root or with
# sudo, and runs the tests that need no display under qemu-user:
#
#   bash tools/arm64.sh          build-arm64/, the program and every test program
#   bash tools/arm64.sh --test   the same, then the suite but the real program's
#                                smoke tests (those need an X server for arm64)
#
# It adds arm64 to the machine's architectures and installs the program's
# libraries for it beside the machine's own. The processor's own versions of
# the hot loops are x86's only: on arm64 the plain versions run, and the
# tests compare them with nothing but their definitions.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
. tools/lib/install.sh
. tools/lib/ccache.sh
. tools/lib/options.sh
take_option mode build --test=test -- "$@"
build=${MORVANE_ARM64_BUILD:-build-arm64}

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "adding arm64 to the machine's architectures"
  as_root dpkg --add-architecture arm64
  packages_updated=false
  update_packages
fi
install_missing "${ARM64_PACKAGES[@]}" "${ARM64_LIBRARIES[@]/%/:arm64}"

use_ccache
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64.cmake -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
file "$build/morvane"
[ "$mode" = test ] || exit 0

# Tests that start a program (the real one, or their own for a death test)
# start it as the system starts any program: the kernel must hand arm64
# programs to qemu-user.
install_missing qemu-user-binfmt
if ! "$build/morvane" --version >/dev/null 2>&1; then
  [ -d /proc/sys/fs/binfmt_misc ] && ! [ -e /proc/sys/fs/binfmt_misc/register ] &&
    as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  [ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] ||
    grep -v '^#' /usr/lib/binfmt.d/qemu-aarch64.conf | as_root tee /proc/sys/fs/binfmt_misc/register >/dev/null
fi
"$build/morvane" --version >/dev/null ||
  { echo "this machine cannot start arm64 programs through qemu-user (binfmt_misc)"; exit 1; }
echo "== the suite under qemu-user (the real program's smoke tests left out)"
cd "$build" && ctest --output-on-failure -j "$(nproc)" -LE smoke -E '^run_script$'

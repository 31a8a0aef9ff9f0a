# What the tools share: the Debian packages each one needs and their
# installation, root's rights for it, and the compiler cache.
# Sourced by run.sh, test.sh, windows.sh, arm64.sh and web.sh, which read its lists
# and `launcher`.
# shellcheck shell=bash disable=SC2034

# Runs a command as root: directly where the script runs as root, through
# sudo elsewhere.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages named as arguments that are not installed yet.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  as_root apt-get update -qq
  # Through env: sudo does not hand the caller's environment on.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Debian's source packages, where the machine has only the binary ones: the
# Windows build builds libxmp from Debian's source.
ensure_source_list() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ && return 0
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "adding Debian's source packages to the package sources"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" | as_root tee /etc/apt/sources.list.d/debian-sources.sources >/dev/null
  as_root apt-get update -qq
}

# The compiler cache, where ccache is installed, kept where ccache keeps it
# (~/.cache/ccache unless CCACHE_DIR says otherwise): a second run compiles
# only what changed, and the generators' own builds, which the tests start,
# compile once for all variants. Sets `launcher` to cmake's options for it,
# and exports the same for the builds that cmake starts without them.
use_ccache() {
  launcher=()
  command -v ccache >/dev/null || return 0
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  # The test programs' precompiled headers are cached too. Each added once,
  # as the scripts that test.sh starts call this again.
  local sloppiness
  for sloppiness in pch_defines time_macros include_file_mtime include_file_ctime; do
    [[ ,${CCACHE_SLOPPINESS:-}, == *,$sloppiness,* ]] ||
      CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}$sloppiness
  done
  export CCACHE_SLOPPINESS
  # The compiler's own list of includes instead of a second run of the
  # preprocessor: a compile that is not in the cache yet costs no more than
  # without ccache.
  export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
}

# Each package in one list. Every script that installs TEST_PACKAGES installs
# BUILD_PACKAGES with them, and the Wine tests install both for the host's
# side before they start, so the later lists name only what they add.
BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libx11-dev libxmp-dev zlib1g-dev)
BUILD_PACKAGES+=(libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev xvfb xdotool x11-utils libxfixes-dev)
TEST_PACKAGES+=(openbox libxdamage-dev)  # full screen on the virtual X server, and the window's redraws counted
TEST_PACKAGES+=(libfreetype-dev fonts-urw-base35)
TEST_PACKAGES+=(ccache)  # each variant's objects kept for the next run
TEST_PACKAGES+=(file desktop-file-utils)  # the Debian package's dependencies and its desktop entry
TEST_PACKAGES+=(gdb)  # the stacks of a smoke test's program that hangs
TEST_PACKAGES+=(pulseaudio pulseaudio-utils)  # a sound server of a smoke test's own, whose device goes and comes
TEST_PACKAGES+=(clang-format)  # the code's style
# The Windows build (tools/windows.sh): the cross compiler, libxmp's source
# package and the zip. It stands alone, with its own cmake and make: the
# build alone installs nothing else. Its tests add Wine; the virtual X
# server and its tools come with TEST_PACKAGES.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev zip)
WINE_PACKAGES=(wine wine64)
# The arm64 build (tools/arm64.sh): the cross compiler and the emulator that
# runs its tests, standing alone as the Windows build's list does; and the
# libraries that the build and the tests link, for arm64 beside the machine's
# own: the development packages among the lists above.
ARM64_PACKAGES=(cmake make pkg-config file g++-aarch64-linux-gnu qemu-user)
ARM64_LIBRARIES=()
for package in "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"; do
  if [[ $package == *-dev ]]; then ARM64_LIBRARIES+=("$package"); fi
done
unset package

# take_test_option USAGE ARG...: the command line of a build script whose
# one option is --test: sets test=true for it; --help prints USAGE and ends
# the script; anything else, or more than one argument, is refused with
# USAGE on standard error and status 2.
take_test_option() {
  local usage=$1
  shift
  test=false
  [ $# -le 1 ] || { echo "$usage" >&2; exit 2; }
  case "${1:-}" in
    "") ;;
    --test) test=true ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
}

# The web build (tools/web.sh): Debian's Emscripten (which brings its own
# clang, lld and binaryen), the source packages it builds libraries from,
# zip and unzip, standing alone as the Windows build's list does. Its tests
# add Chromium, driven by puppeteer-core from npm (npm itself only where no
# node brought one along).
WEB_PACKAGES=(cmake make emscripten dpkg-dev zip unzip)
WEB_TEST_PACKAGES=(chromium)

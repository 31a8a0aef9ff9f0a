# Installs the Debian packages named as arguments that are not installed yet.
# Sourced by run.sh, test.sh and windows.sh.
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Debian's source packages, where the machine has only the binary ones: the
# Windows build builds libxmp from Debian's source.
ensure_source_list() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ && return 0
  local sudo="" codename
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "adding Debian's source packages to the package sources"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" | $sudo tee /etc/apt/sources.list.d/debian-sources.sources >/dev/null
  $sudo apt-get update -qq
}

BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libx11-dev libxmp-dev zlib1g-dev)
BUILD_PACKAGES+=(libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev xvfb xdotool x11-utils libx11-dev libxfixes-dev)
TEST_PACKAGES+=(libfreetype-dev fonts-urw-base35)
TEST_PACKAGES+=(ccache)  # each variant's objects kept for the next run
TEST_PACKAGES+=(file desktop-file-utils)  # the Debian package's dependencies and its desktop entry
TEST_PACKAGES+=(gdb)  # the stacks of a smoke test's program that hangs
TEST_PACKAGES+=(clang-format)  # the code's style
# The Windows build (tools/windows.sh): the cross compiler, libxmp's source
# package and the zip; its tests add Wine and the virtual X server's tools.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev zip)
WINE_PACKAGES=(wine wine64 xvfb xdotool)
# The arm64 build (tools/arm64.sh): the cross compiler, the emulator that runs
# its tests, and the program's libraries for arm64 beside the machine's own.
ARM64_PACKAGES=(cmake make pkg-config file g++-aarch64-linux-gnu qemu-user)
ARM64_LIBRARIES=(libsdl2-dev libx11-dev libxmp-dev zlib1g-dev libavformat-dev libavcodec-dev libswscale-dev
                 libavutil-dev libgtest-dev libbenchmark-dev libxfixes-dev libfreetype-dev)

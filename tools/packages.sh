# The Debian packages that each tool needs, in one place. The tools install
# them with tools/lib/install.sh.
# shellcheck shell=bash disable=SC2034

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
# The web build (tools/web.sh): Debian's Emscripten (which brings its own
# clang, lld and binaryen), the source packages it builds libraries from,
# zip and unzip, standing alone as the Windows build's list does. Its tests
# add Chromium, driven by puppeteer-core from npm (npm itself only where no
# node brought one along).
WEB_PACKAGES=(cmake make emscripten dpkg-dev zip unzip)
WEB_TEST_PACKAGES=(chromium)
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

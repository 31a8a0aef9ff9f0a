#!/usr/bin/env bash
# Builds morvane as a web page on Debian 12, as root or with sudo, with
# Debian's Emscripten:
#
#   bash tools/web.sh           build-web/: the page, its script, its WebAssembly
#                               and workers, and build-web/morvane-web.zip for any
#                               static host
#   bash tools/web.sh --serve   the same, then serves build-web on 127.0.0.1 with
#                               the two headers that WebAssembly threads need
#   bash tools/web.sh --test    the same, then the show's frames by digest under
#                               node and the page in headless Chromium (tests/web/)
#
# It builds libxmp (and, for the tests and the benchmark, zlib and Google
# Benchmark) for WebAssembly from Debian's source packages once and keeps
# them beside ccache's cache (~/.cache/morvane/, tools/lib/debian_source.sh),
# so that a fresh clone does not build them again. Where Chromium cannot be
# installed, --test says so in one line and skips the browser's tests.
# bench/web.mjs measures what the build and the tests leave behind.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
. tools/lib/install.sh
. tools/lib/ccache.sh
. tools/lib/options.sh
. tools/lib/debian_source.sh
take_option mode build --serve=serve --test=test -- "$@"
build=${MORVANE_WEB_BUILD:-build-web}

install_missing "${WEB_PACKAGES[@]}"
jobs=$(nproc)
use_ccache
# Emscripten's node scripts find their modules (acorn) among Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The libraries from Debian's source packages, built for WebAssembly with
# threads: libxmp, so that the page decodes exactly as the desktop does,
# zlib for the tests' pictures and Google Benchmark for the benchmark.
build_libxmp() {
  emconfigure ./configure -q --host=wasm32-unknown-emscripten --enable-static --disable-shared \
    --prefix="$prefix" CFLAGS="-O3 -pthread" &&
    emmake make -s -j "$jobs" CC="emcc -pthread" && make -s install DESTDIR="$staging"
}
build_zlib() {
  CFLAGS="-O3 -pthread" emconfigure ./configure --static --prefix="$prefix" &&
    emmake make -s -j "$jobs" libz.a && make -s install DESTDIR="$staging"
}
# Its version as Debian's own build gives it, which reads no Git tags.
build_benchmark() {
  emcmake cmake -S . -B wasm -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-pthread -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DGIT_VERSION="$(dpkg-parsechangelog -S Version | sed 's/-[^-]*$//')" -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF &&
    cmake --build wasm -j "$jobs" && DESTDIR="$staging" cmake --install wasm
}

libxmp=$(library_from_debian_source libxmp libxmp-dev libxmp.a emscripten build_libxmp)
zlib=$(library_from_debian_source zlib zlib1g-dev libz.a emscripten build_zlib)
benchmark=$(library_from_debian_source benchmark libbenchmark-dev libbenchmark.a emscripten build_benchmark)

echo "== the page"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release \
  -DMORVANE_WEB_LIBXMP="$libxmp" -DMORVANE_WEB_ZLIB="$zlib" -DMORVANE_WEB_BENCHMARK="$benchmark" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target morvane morvane_offline
# What a web host serves, in a folder of its own in the zip: the page, its
# scripts and worklet, its icons and manifest, the service worker, the
# program and its workers.
page=(index.html page.js keys.js drag.js wasm-compiler.js sound-worklet.js service-worker.js manifest.webmanifest
  start.png favicon.ico icon-192.png icon-512.png morvane.js morvane.wasm)
# The threads' own script, where Emscripten writes one (its later versions
# start the threads from morvane.js itself).
[ -f "$build/morvane.worker.js" ] && page+=(morvane.worker.js)
rm -rf "$build/morvane-web" "$build/morvane-web.zip"
mkdir "$build/morvane-web"
(cd "$build" && cp "${page[@]}" morvane-web/ && zip -q -X -r morvane-web.zip morvane-web)
bytes=$(cat "${page[@]/#/$build/}" | wc -c)
compressed=$(for file in "${page[@]}"; do gzip -9 -c "$build/$file"; done | wc -c)
echo "built $build/ and $build/morvane-web.zip: the page is $((bytes / 1024)) KiB, $((compressed / 1024)) KiB as a host sends it gzip-compressed"

case $mode in
  serve)
    exec node tests/web/server.mjs "$build" --port "${MORVANE_WEB_PORT:-8080}"
    ;;
  build) exit 0 ;;
esac

# The tests: the show's frames by digest under node, then the page in
# headless Chromium, with the desktop program (from the Linux build, made
# here where it is missing) for the reference frames. The programs that run
# under node (the benchmark's too, so that it keeps building) are one target.
echo "== the show's frames by digest, in WebAssembly under node"
cmake --build "$build" -j "$jobs" --target morvane_web_tests >/dev/null
(cd "$build" && ctest --output-on-failure)
if ! install_missing "${WEB_TEST_PACKAGES[@]}" || ! [ -x /usr/bin/chromium ]; then
  echo "web page tests: skipped, Chromium cannot be installed on this machine"
  exit 0
fi
command -v npm >/dev/null || install_missing npm
host=${MORVANE_HOST_BUILD:-build}
install_missing "${BUILD_PACKAGES[@]}"
[ -f "$host/CMakeCache.txt" ] || cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$host" -j "$jobs" --target morvane >/dev/null
echo "== the page in headless Chromium, on a desktop's screen and on a phone's"
# The browser's driver, Lighthouse and axe-core as package-lock.json has
# them, installed again only when it changes.
installed=tests/web/node_modules/.morvane-lock.json
if ! cmp -s tests/web/package-lock.json "$installed"; then
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp tests/web/package-lock.json "$installed"
fi
# The zip as a host without headers of its own would serve it.
rm -rf "$build/unpacked" && mkdir "$build/unpacked" && (cd "$build/unpacked" && unzip -q ../morvane-web.zip)
MORVANE_WEB_BUILD=$build MORVANE_WEB_UNPACKED=$build/unpacked/morvane-web MORVANE_PROGRAM=$host/morvane \
  node --test --test-concurrency=1 tests/web/keys.test.mjs tests/web/drag.test.mjs tests/web/page.test.mjs \
  tests/web/phone.test.mjs

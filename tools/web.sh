#!/usr/bin/env bash
# Builds morvane as a web page on Debian 12, as root or with sudo, with
# Debian's Emscripten:
#
#   bash tools/web.sh           build-web/: the page, its script, its WebAssembly and
#                               workers, and build-web/morvane-web.zip for any static host
#   bash tools/web.sh --serve   the same, then serves build-web on 127.0.0.1 with the
#                               two headers that WebAssembly threads need
#   bash tools/web.sh --test    the same, then the show in headless Chromium
#                               (tests/web/) and the show's frames under node
#
# It builds libxmp for WebAssembly from Debian's source package once and
# keeps it beside ccache's cache (~/.cache/morvane/), so that a fresh clone
# does not build it again. Where Chromium cannot be installed, --test says so
# in one line and skips the browser's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
build=${MORVANE_WEB_BUILD:-build-web}
mode=build
usage="usage: bash tools/web.sh [--serve | --test]"
[ $# -le 1 ] || { echo "$usage" >&2; exit 2; }
case "${1:-}" in
  "") ;;
  --serve) mode=serve ;;
  --test) mode=test ;;
  -h | --help) echo "$usage"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

install_missing "${WEB_PACKAGES[@]}"
jobs=$(nproc)
use_ccache
# Emscripten's node scripts find their modules (acorn) among Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# libxmp as a static library for WebAssembly with threads, from the same
# source as Debian's own libxmp: the page decodes exactly as the desktop.
# Kept per libxmp and Emscripten version outside the build folder.
libxmp_prefix() {
  local xmp emscripten
  xmp=$(apt-cache policy libxmp-dev | sed -n 's/^ *Candidate: //p')
  emscripten=$(dpkg-query -W -f='${Version}' emscripten)
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/morvane/libxmp-${xmp//[^0-9A-Za-z.+]/_}-emscripten-${emscripten//[^0-9A-Za-z.+]/_}"
}
build_libxmp() {
  local prefix=$1
  [ -f "$prefix/lib/libxmp.a" ] && return 0
  ensure_source_list
  local source
  source=$(mktemp -d)
  trap 'rm -rf "$source"' EXIT
  echo "== libxmp for WebAssembly, from Debian's source package (once, into $prefix)"
  (cd "$source" && apt-get source -qq libxmp 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  local dir
  dir=$(find "$source" -mindepth 1 -maxdepth 1 -type d -name 'libxmp-*' | head -n 1)
  [ -n "$dir" ] || { echo "apt-get source libxmp brought no source"; exit 1; }
  # Installed beside the source first: a build that fails halfway leaves no
  # library that a later run would take for a whole one.
  (cd "$dir" &&
    emconfigure ./configure -q --host=wasm32-unknown-emscripten --enable-static --disable-shared \
      --prefix="$prefix" CFLAGS="-O3 -pthread" &&
    emmake make -s -j "$jobs" CC="emcc -pthread" && make -s install DESTDIR="$source/installed") \
    >"$source/build.log" 2>&1 ||
    { tail -n 30 "$source/build.log"; echo "libxmp did not build for WebAssembly"; exit 1; }
  rm -rf "$prefix" && mkdir -p "$(dirname "$prefix")" && mv "$source/installed$prefix" "$prefix"
  rm -rf "$source"
  trap - EXIT
}

xmp=$(libxmp_prefix)
build_libxmp "$xmp"

#!/usr/bin/env bash
# Rebuilds every picture and the icon of the show into resources/ (or into the
# folder given as the first argument). Needs libfreetype-dev and
# fonts-urw-base35; the output is the same on every run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/resources}"
build="${MORVANE_PICTURES_BUILD:-$root/build-pictures}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 >/dev/null
"$build/morvane_pictures" "$out"

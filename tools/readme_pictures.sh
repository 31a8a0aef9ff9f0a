#!/usr/bin/env bash
# Makes the README's picture of each scene with the program's own
# screenshots, the same on every run: the sunrise with its lettering, the
# unrolled night picture, the title's fire tunnel, the zoomer with a page of
# letters, the first closing picture.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${MORVANE_PROGRAM:-build/morvane}
out=docs/pictures
mkdir -p "$out"
"$program" --seed 1 --shot 6 "$out/sunrise.png" --shot 18 "$out/drop-in.png" --shot 38 "$out/title.png" \
  --shot 100 "$out/zoomer.png" --shot 240 "$out/ending.png"

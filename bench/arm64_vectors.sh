#!/usr/bin/env bash
# What the compiler makes of the plain versions of the hot loops for 64-bit
# ARM, where they are what runs: each file compiled as the release build
# compiles it, with Debian's cross compiler (g++-aarch64-linux-gnu, installed
# if missing), and for each plain version the loops the compiler reports
# vectorised and the share of its instructions that work on NEON's vector
# registers. Needs no arm64 libraries.
#   bash bench/arm64_vectors.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib/install.sh
install_missing g++-aarch64-linux-gnu
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# file: the plain versions in it
declare -A loops=(
  [src/zoomer/render.cpp]="plain plain_strips"
  [src/standin/stretch.cpp]="plain_row"
  [src/standin/keyed_blend.cpp]="blend_plain"
  [src/scenes/title_layers.cpp]="spread_plain"
  [src/offline/frame_colours.cpp]="plain_yuv_rows plain_rgb_row"
)
for file in "${!loops[@]}"; do
  object=$out/$(basename "$file" .cpp).o
  aarch64-linux-gnu-g++ -std=c++20 -O3 -ffp-contract=off -Isrc -Isrc/standin/include -Isrc/kit/include \
    -c "$file" -o "$object" -fopt-info-vec-optimized 2>"$out/report" || { cat "$out/report"; exit 1; }
  echo "== $file"
  grep -E "^$file:[0-9]+:[0-9]+: optimized: loop vectorized" "$out/report" | sed "s|^$file:||" | sort -t: -n -u -k1,1 |
    sed 's/^/   vectorised at line /' || true
  for function in ${loops[$file]}; do
    aarch64-linux-gnu-objdump -d --no-show-raw-insn -C "$object" |
      awk -v name="$function" '
        $0 ~ "^[0-9a-f]+ <.*::" name "\\(" { inside = 1; next }
        inside && /^$/ { inside = 0 }
        inside && /^ +[0-9a-f]+:/ { total++; if ($0 ~ /[\t ,](v[0-9]+\.|q[0-9]+([, ]|$))/) vector++ }
        END { printf "   %-16s %4d instructions, %4d on vector registers\n", name, total, vector }'
  done
done

#!/usr/bin/env bash
# Every figure of the performance goals in one run, on the machine at hand:
# the frames against a plain frame copy (ratios), the whole show recorded as
# .mp4 as a multiple of real time (record_bench), and the real program's
# start-up to its first frame and sound (startup.sh).
#   bash bench/ratios.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
echo "== frames against a plain frame copy (processor time)"
"$build/bench/ratios"
echo
echo "== the whole show recorded as .mp4"
"$build/bench/record_bench" --benchmark_filter='whole_show/mp4' 2>/dev/null |
  grep -o 'x_real_time=[0-9.]*' | sed 's/x_real_time=/recording: /; s/$/ × real time (goal ≥ 10)/'
echo
echo "== start-up of the real program (goal: first frame < 150 ms)"
bash "$here/startup.sh" "$build" 5

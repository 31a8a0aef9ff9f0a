#!/usr/bin/env bash
# Every figure of the performance goals in one run, on the machine at hand:
# the frames against a plain frame copy (ratios), the whole show recorded as
# .mp4 as a multiple of real time (record_bench), the real program's
# start-up to its first frame and sound (startup.sh), and its processor time
# over the whole show in steps of five seconds (processor_steps.sh: about
# four and a half minutes).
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
echo
echo "== processor time of the real program over the whole show, 5-second steps (goal: no step above 20 % of one core)"
bash "$here/processor_steps.sh" "$build"

#!/usr/bin/env bash
# Every figure of the performance goals in one run, on the machine at hand:
# the frames against a plain frame copy, each for every set of extensions
# the processor has side by side (ratios); the whole show recorded as .mp4
# and lossless, as a multiple of real time with the shares of its processor
# time, the show alone and the encoder alone on the same pictures
# (record_bench, about five minutes); the real program's start-up to its
# first frame and sound (startup.sh), and its processor time over the whole
# show in steps of five seconds (processor_steps.sh: about four and a half
# minutes).
#   bash bench/ratios.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
echo "== frames against a plain frame copy (processor time), for each set of extensions"
"$build/bench/ratios"
echo
echo "== the whole show recorded (goal for .mp4: ≥ 10 × real time); shares of the processor time"
echo "   $(uptime)"
"$build/bench/record_bench" 2>/dev/null | grep -E '^(whole_show|without_recording|encoder_alone)' |
  awk '{ sub("/iterations:1", "", $1); printf "%-24s", $1; for (i = 2; i <= NF; ++i) if ($i ~ /=/) printf " %s", $i; printf "\n" }'
echo "   $(uptime)"
echo
echo "== start-up of the real program (goal: first frame < 150 ms)"
bash "$here/startup.sh" "$build" 5
echo
echo "== processor time of the real program over the whole show, 5-second steps (goal: no step above 20 % of one core)"
bash "$here/processor_steps.sh" "$build"

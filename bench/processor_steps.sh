#!/usr/bin/env bash
# The real program's processor time over the whole show, in steps of five
# seconds, on a virtual X server of its own (with SDL's dummy sound driver,
# which takes the sound at the pace it plays): one line a step with the
# share of one processor core that the program took and the scene it was in
# by the show's timeline, then the highest step. A core spinning while the
# show waits shows as a step near 100 %.
#   bash bench/processor_steps.sh [BUILD_DIR] [SCREEN] [OPTION...]
# SCREEN is the virtual screen, WIDTHxHEIGHTxDEPTH (1280x960x24 unless
# given); the options go to the program (--window, say).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
screen=${2:-1280x960x24}
shift $(($# > 2 ? 2 : $#))
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v Xvfb >/dev/null; then
  echo "processor steps not measured: no Xvfb (apt install xvfb)"
  exit 0
fi
. "$here/../tests/smoke/virtual_x.sh"
start_virtual_x "$screen"
export SDL_AUDIODRIVER=dummy
"$build/morvane" "$@" 2>/dev/null &
program=$!
trap 'kill $program 2>/dev/null || true; stop_virtual_x' EXIT

step=5
ticks_per_second=$(getconf CLK_TCK)
# The scene at a moment of the show (seconds), as its soundtrack paces it.
scene_at() {
  local seconds=$1
  if ((seconds < 11)); then echo sunrise
  elif ((seconds < 30)); then echo "night picture (unrolls, then waits)"
  elif ((seconds < 74)); then echo title
  elif ((seconds < 236)); then echo zoomer
  else echo "closing pictures (unroll, then wait)"
  fi
}
# The program's processor time so far, user and system, in clock ticks.
ticks_of() {
  local stat
  stat=$(cat "/proc/$program/stat" 2>/dev/null) || return 1
  stat=${stat##*) }  # past the name, which may hold spaces
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

start=$(date +%s.%N)
last_ticks=$(ticks_of) || { echo "the program did not start"; exit 1; }
last_time=$start
highest=0 highest_at=""
printf '%-9s %7s  %s\n' "seconds" "core %" "scene"
# Waits a step, or less when the program ends meanwhile; false then.
step_passes() {
  local status=0
  timeout $step tail --pid=$program -f /dev/null || status=$?
  [ $status -eq 124 ]
}
while step_passes; do
  ticks=$(ticks_of) || break
  now=$(date +%s.%N)
  read -r from to share < <(awk -v s="$start" -v a="$last_time" -v b="$now" -v t=$((ticks - last_ticks)) \
    -v hz="$ticks_per_second" 'BEGIN { printf "%d %d %.0f\n", a - s, b - s, 100 * t / hz / (b - a) }')
  scene=$(scene_at "$from")
  printf '%3d–%-5d %6d %%  %s\n' "$from" "$to" "$share" "$scene"
  if ((share > highest)); then highest=$share highest_at="$from–$to s, $scene"; fi
  last_ticks=$ticks last_time=$now
done
status=0
wait $program || status=$?
ended=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
trap stop_virtual_x EXIT
echo "highest step: $highest % of one core ($highest_at)"
# The show's scenes follow its song, whose pace SDL's dummy driver keeps on
# the clock: a run that ends much later than the song has lost that pace.
echo "the show ended after $ended s (its song: about 266 s), with status $status"

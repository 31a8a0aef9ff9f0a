#!/usr/bin/env bash
# The real program's processor time over the whole show, in steps of five
# seconds, on a virtual X server of its own (with SDL's dummy sound driver,
# which takes the sound at the pace it plays): one line a step with the
# share of one processor core that the program took and the scene it was in
# by the show's timeline, then the highest step. A core spinning while the
# show waits shows as a step near 100 %.
#   bash bench/processor_steps.sh [BUILD_DIR] [SCREEN] [OPTION...]
# SCREEN is the virtual screen, WIDTHxHEIGHTxDEPTH (1280x960x24 unless
# given); the options go to the program (--window, say). The show's scenes
# follow its song, whose pace SDL's dummy driver keeps on the clock: a run
# that ends much later than the song has lost that pace.
# bench/wine_processor_steps.sh measures the Windows build the same way.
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
. "$here/measure_steps.sh"
start_virtual_x "$screen"
export SDL_AUDIODRIVER=dummy
"$build/morvane" "$@" 2>/dev/null &
program=$!
trap 'kill $program 2>/dev/null || true; stop_virtual_x' EXIT

measure_steps program $program
status=0
wait $program || status=$?
echo "exit status $status"

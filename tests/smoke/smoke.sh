#!/usr/bin/env bash
# Runs the real program under a virtual X server, checks that its window opens
# with its caption and icon and that its picture shows, ends it the way the
# third argument says and expects exit status 0:
#   escape     the Escape key;
#   opengl     the Escape key, the picture drawn through OpenGL (a virtual X
#              server has no direct rendering, so the program would choose
#              SDL's software renderer);
#   close      the window's close, as a window manager's close button sends it;
#   destroy    another client destroys the window (as `xdotool windowclose`);
#   terminate  SIGTERM to the program;
#   interrupt  SIGINT to its process group, as Ctrl-C in a terminal sends it;
#   sound      Escape after some seconds of music written by SDL's disk
#              driver, then compared with the module;
#   sleep      as sound, the program stopped for four seconds in between
#              (SIGSTOP, SIGCONT), as a machine that sleeps stops it: its
#              picture shows again afterwards, and the music written goes on
#              from where it stopped.
set -euo pipefail
program=$1 closer=$2 how=$3 picture=$4 comparer=${5:-} module=${6:-}
. "$(dirname "$0")/virtual_x.sh"
start_virtual_x 1280x960x24
export SDL_AUDIODRIVER=dummy
[ "$how" = opengl ] && export SDL_RENDER_DRIVER=opengl
if [ "$how" = sound ] || [ "$how" = sleep ]; then
  recording=$(mktemp)
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$recording
fi
# A process group of its own, as a terminal gives a program it starts.
set -m
"$program" &
pid=$!
set +m
trap 'kill -9 -- -$pid 2>/dev/null || true; stop_virtual_x' EXIT
wait_for_program_window
# (Not a pipe into grep -q: with pipefail, xprop cut short by grep would count as failing.)
has_icon() { [[ $(xprop -name 'morvane v1.00' _NET_WM_ICON 2>/dev/null) == *"Icon (64 x 64)"* ]]; }
for _ in $(seq 50); do has_icon && break; sleep 0.1; done
has_icon || { echo "no icon on the window"; exit 1; }
"$picture" 5 || { echo "the program's picture does not show"; exit 1; }
sleep 1
case "$how" in
  escape | opengl) xdotool key Escape ;;
  close) "$closer" 'morvane v1.00' ;;
  destroy) xdotool search --name '^morvane v1\.00$' windowclose ;;
  terminate) kill -TERM $pid ;;
  interrupt) kill -INT -- -$pid ;;
  sound) sleep 3; xdotool key Escape ;;
  sleep)
    sleep 1 && kill -STOP $pid && sleep 4 && kill -CONT $pid
    "$picture" 5 || { echo "the program's picture does not show after it continued"; exit 1; }
    sleep 2 && xdotool key Escape
    ;;
esac
status=0
timeout 20 tail --pid=$pid -f /dev/null || { echo "the program did not end"; exit 1; }
wait $pid || status=$?
trap stop_virtual_x EXIT
echo "exit status $status"
[ "$status" -eq 0 ]
if [ "$how" = sound ] || [ "$how" = sleep ]; then
  "$comparer" "$module" "$recording"
  rm -f "$recording"
fi

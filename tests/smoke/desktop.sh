#!/usr/bin/env bash
# The real program on a bare virtual X server, with no window manager, as a
# viewer meets it. The third argument says what is tried:
#   cursor       the pointer is hidden over the show, shown whenever the
#                focus is elsewhere and hidden again when it comes back, each
#                of three times; Escape then ends the show with status 0;
#   no_renderer  an 8-bit display, for which SDL has no renderer: a box says
#                so, beside the line on standard error; Escape closes it and
#                the program ends with status 1;
#   no_sound     no sound device: the "Sound Error" box comes over the
#                full-screen window, Return closes it, status 1.
# The keys go to a box with the pointer away from it, as no window manager
# gives it the focus here.
set -euo pipefail
program=$1 probe=$2 how=$3
. "$(dirname "$0")/virtual_x.sh"
screen=1280x960x24
[ "$how" = no_renderer ] && screen=1280x960x8
start_virtual_x $screen
export SDL_AUDIODRIVER=dummy
[ "$how" = no_sound ] && export SDL_AUDIODRIVER=no_such_driver
errors=$(mktemp)
"$program" 2>"$errors" &
pid=$!
# SDL turns SIGTERM into a quit event, which a box does not hear.
trap 'kill -9 $pid 2>/dev/null || true; stop_virtual_x; rm -f "$errors"' EXIT

# Up to five seconds for the program to get there.
wait_for() { for _ in $(seq 100); do "$@" && return 0; sleep 0.05; done; return 1; }
cursor_is() { [ "$("$probe" cursor)" = "$1" ]; }
# SDL names its boxes in UTF-8 only, which xdotool's search does not read;
# a box has no class, which tells it from the program's window of the same name.
box_id() { xwininfo -root -tree | grep -F "\"$1\": ()" | awk '{ print $1; exit }'; }
box_shows() { [ -n "$(box_id "$1")" ]; }
# The program hands the box the focus a moment after it shows.
box_has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($(box_id "$1")))" ]; }

case "$how" in
  cursor)
    timeout 20 xdotool search --sync --onlyvisible --name '^morvane v1\.00$' >/dev/null
    xdotool mousemove 640 480
    wait_for cursor_is hidden || { echo "the pointer shows over the show"; exit 1; }
    for round in 1 2 3; do
      "$probe" focus root
      wait_for cursor_is shown || { echo "round $round: the pointer stays hidden with the focus elsewhere"; exit 1; }
      "$probe" focus 'morvane v1.00'
      wait_for cursor_is hidden || { echo "round $round: the pointer shows over the show again"; exit 1; }
    done
    xdotool key Escape
    expected=0 ;;
  no_renderer | no_sound)
    caption='morvane v1.00' key=Escape
    [ "$how" = no_sound ] && caption='Sound Error' key=Return
    for _ in 1 2 3 4; do wait_for box_shows "$caption" && break; done
    box_shows "$caption" || { echo "no box \"$caption\""; exit 1; }
    xdotool mousemove 0 0
    wait_for box_has_focus "$caption" || { echo "the box did not get the focus"; exit 1; }
    xdotool key $key
    expected=1 ;;
  *) echo "unknown: $how"; exit 2 ;;
esac
status=0
timeout 20 tail --pid=$pid -f /dev/null || { echo "the program did not end"; exit 1; }
wait $pid || status=$?
echo "exit status $status"
[ "$status" -eq "$expected" ]
if [ "$how" = no_renderer ]; then
  grep -q '^morvane: cannot draw into the window' "$errors" || { echo "no line on standard error:"; cat "$errors"; exit 1; }
fi

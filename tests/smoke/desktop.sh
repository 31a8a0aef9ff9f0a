#!/usr/bin/env bash
# The real program on a bare virtual X server, with no window manager, as a
# viewer meets it. The fourth argument says what is tried:
#   cursor       the pointer is hidden over the show, shown whenever the
#                focus is elsewhere and hidden again when it comes back, each
#                of three times; Escape then ends the show with status 0;
#   silent       no sound device, and --silent: the show runs without the
#                "Sound Error" box or its line on standard error; Escape
#                ends it with status 0;
#   BOX[-END]    a message box, and how it ends. The box:
#                  no_renderer  an 8-bit display, for which SDL has no
#                               renderer: a box says so;
#                  no_sound     no sound device: the "Sound Error" box comes
#                               over the full-screen window;
#                  no_display   a video driver that SDL does not have: a box
#                               at start-up, on the desktop;
#                its end:
#                  (none)       Return (Escape for no_renderer) closes it,
#                               its button's label readable: status 1;
#                  terminate    SIGTERM to the program: status 1;
#                  interrupt    SIGINT to its process group, as Ctrl-C in a
#                               terminal sends it: status 1;
#                  kill         SIGKILL to the program: status 137.
#                Every box's text is on standard error too.
# In every case, once the program has ended, none of its processes runs and
# none of its windows (its boxes' included) is left on the screen. The keys
# go to a box with the pointer away from it, as no window manager gives it
# the focus here.
set -euo pipefail
program=$1 probe=$2 label=$3 how=$4
box=${how%-*} end=${how#*-}
[ "$box" = "$how" ] && end=key
. "$(dirname "$0")/virtual_x.sh"
screen=1280x960x24
[ "$box" = no_renderer ] && screen=1280x960x8
start_virtual_x $screen
export SDL_AUDIODRIVER=dummy
[ "$box" = no_sound ] || [ "$box" = silent ] && export SDL_AUDIODRIVER=no_such_driver
[ "$box" = no_display ] && export SDL_VIDEODRIVER=nonesuch
arguments=()
[ "$box" = silent ] && arguments=(--silent)
errors=$(mktemp)
# A process group of its own, as a terminal gives a program it starts.
set -m
"$program" "${arguments[@]}" 2>"$errors" &
pid=$!
set +m
trap 'kill -9 -- -$pid 2>/dev/null || true; stop_virtual_x; rm -f "$errors"' EXIT

# Up to five seconds for the program to get there, however long a look takes.
wait_for() {
  local deadline=$((SECONDS + 5))
  until "$@"; do [ $SECONDS -lt $deadline ] || return 1; sleep 0.05; done
}
cursor_is() { [ "$("$probe" cursor)" = "$1" ]; }
# SDL names its boxes in UTF-8 only, which xdotool's search does not read;
# a box has no class, which tells it from the program's window of the same name.
box_id() { xwininfo -root -tree | grep -F "\"$1\": ()" | awk '{ print $1; exit }'; }
box_shows() { [ -n "$(box_id "$1")" ]; }
# The program hands the box the focus a moment after it shows.
box_has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($(box_id "$1")))" ]; }
label_shows() { [ "$("$label" "$(box_id "$1")")" = shows ]; }
# Live processes of the program's group (a zombie has ended; its parent may
# be one that never reaps it).
left_running() { ps -eo pgid=,stat=,pid=,args= | awk -v group=$pid '$1 == group && $2 !~ /^Z/'; }
windows_left() { xwininfo -root -tree | grep -F -e '"morvane v1.00"' -e '"Sound Error"' || true; }

# What a program that did not get on was doing: its processes, its windows and
# every thread's stack (where gdb is at hand), so that a rare hang explains itself.
report_hang() {
  echo "its processes:"
  ps -eo pgid=,pid=,ppid=,stat=,wchan:24=,args= | awk -v group=$pid '$1 == group'
  echo "its windows:"; windows_left
  echo "its standard error:"; cat "$errors"
  kill -0 $pid 2>/dev/null || { local status=0; wait $pid || status=$?; echo "it ended with status $status"; }
  command -v gdb >/dev/null || return 0
  for process in $(ps -eo pgid=,pid= | awk -v group=$pid '$1 == group { print $2 }'); do
    echo "stacks of $process:"
    timeout 30 gdb -p "$process" -batch -nx -ex 'thread apply all bt 12' 2>/dev/null | grep -E '^(Thread|#)' || true
  done
}
case "$box" in
  cursor | silent)
    wait_for_program_window --onlyvisible
    xdotool mousemove 640 480
    if [ "$box" = cursor ]; then
      wait_for cursor_is hidden || { echo "the pointer shows over the show"; exit 1; }
      for round in 1 2 3; do
        "$probe" focus root
        wait_for cursor_is shown || { echo "round $round: the pointer stays hidden with the focus elsewhere"; exit 1; }
        "$probe" focus 'morvane v1.00'
        wait_for cursor_is hidden || { echo "round $round: the pointer shows over the show again"; exit 1; }
      done
    else
      sleep 2  # the box would have come by now
      ! box_shows 'Sound Error' || { echo "the \"Sound Error\" box came"; exit 1; }
    fi
    xdotool key Escape
    expected=0 ;;
  no_renderer | no_sound | no_display)
    caption='morvane v1.00' key=Escape line='^morvane: cannot draw into the window'
    [ "$box" = no_sound ] && caption='Sound Error' key=Return line='^morvane: Sound Error: no sound support detected$'
    [ "$box" = no_display ] && line='^morvane: no display to open a window on'
    for _ in 1 2 3 4; do wait_for box_shows "$caption" && break; done
    box_shows "$caption" || { echo "no box \"$caption\""; report_hang; exit 1; }
    expected=1
    case "$end" in
      key)
        xdotool mousemove 0 0
        wait_for box_has_focus "$caption" || { echo "the box did not get the focus"; exit 1; }
        wait_for label_shows "$caption" || { echo "the label on the box's button cannot be read"; exit 1; }
        xdotool key $key ;;
      terminate) kill -TERM $pid ;;
      interrupt) kill -INT -- -$pid ;;
      kill) kill -KILL $pid; expected=137 ;;
      *) echo "unknown: $how"; exit 2 ;;
    esac ;;
  *) echo "unknown: $how"; exit 2 ;;
esac
status=0
timeout 20 tail --pid=$pid -f /dev/null || { echo "the program did not end"; report_hang; exit 1; }
wait $pid || status=$?
echo "exit status $status"
[ "$status" -eq "$expected" ]
wait_for eval '[ -z "$(left_running)" ]' || { echo "left running:"; left_running; exit 1; }
wait_for eval '[ -z "$(windows_left)" ]' || { echo "left on the screen:"; windows_left; exit 1; }
if [ "$box" = silent ] && grep -q 'Sound Error' "$errors"; then
  echo "on standard error:"; cat "$errors"; exit 1
fi
if [ -n "${line:-}" ] && ! grep -q "$line" "$errors"; then
  echo "not on standard error: $line"; cat "$errors"; exit 1
fi

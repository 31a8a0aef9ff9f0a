#!/usr/bin/env bash
# The show in a window (--window) on a virtual X server, with a window
# manager (openbox) or without one. The fifth argument names the case:
#   switch  --window=1: a 640×480 window in the middle of the screen; Alt+Enter
#           makes it cover the screen (1920×1200, where the picture is no
#           whole multiple) and Alt+Enter gives it back where it was, the
#           picture showing each time; then, during the sunrise's bars, the
#           window is still drawn 60 times a second; Escape ends the show;
#   double  --window=2: a 1280×960 window in the middle, the pointer hidden
#           over the picture and shown beside the window; made wider, the
#           window shows the picture between bars, the pointer shown over a
#           bar; closing the window ends the show;
#   fits    --window on a 1300×970 screen: twice the picture would fit the
#           screen but not with the window's title bar, so once it is;
#   bare    --window with no window manager: twice the picture, at the top
#           left of a 1920×1200 screen; Alt+Enter changes nothing and says
#           nothing; Escape ends the show.
# The program ends with status 0 in every case.
set -euo pipefail
program=$1 closer=$2 picture=$3 redraws=$4 probe=$5 how=$6
#        case    screen        manager options    window
cases=(  "switch 1920x1200x24 openbox --window=1 640x480 centred"
         "double 1920x1200x24 openbox --window=2 1280x960 centred"
         "fits   1300x970x24  openbox --window   640x480 centred"
         "bare   1920x1200x24 none    --window   1280x960 top_left" )
for row in "${cases[@]}"; do
  read -r name screen manager options size place <<<"$row"
  [ "$name" = "$how" ] && break
  name=""
done
[ -n "$name" ] || { echo "unknown: $how"; exit 2; }

. "$(dirname "$0")/virtual_x.sh"
start_virtual_x "$screen"
export SDL_AUDIODRIVER=dummy
errors=$(mktemp)
manager_pid="" pid=""
finish() {
  [ -z "$pid" ] || kill -9 $pid 2>/dev/null || true
  [ -z "$manager_pid" ] || kill $manager_pid 2>/dev/null || true
  stop_virtual_x
  rm -f "$errors"
}
trap finish EXIT
if [ "$manager" = openbox ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  manager_pid=$!
  # The program looks for a window manager once, as it starts.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi
started=$SECONDS
"$program" "$options" 2>"$errors" &
pid=$!

wait_for_program_window --onlyvisible
window=$(xdotool search --onlyvisible --name '^morvane v1\.00$' | head -n 1)
# x y width height of the window's inside.
geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
# Up to five seconds for the window to be WIDTHxHEIGHT at the place given:
# `centred` (the middle of the screen, give or take its frame), `top_left`,
# `covering` (the whole screen) or `anywhere`.
window_is() {
  local want_width=${1%x*} want_height=${1#*x} where=$2 screen_width=${screen%%x*} screen_height
  screen_height=${screen#*x}
  screen_height=${screen_height%x*}
  local deadline=$((SECONDS + 5)) x y w h
  while :; do
    read -r x y w h < <(geometry)
    if [ "$w" = "$want_width" ] && [ "$h" = "$want_height" ]; then
      case "$where" in
        centred) (((x + w / 2 - screen_width / 2) ** 2 <= 625 && (y + h / 2 - screen_height / 2) ** 2 <= 625)) && return 0 ;;
        top_left | covering) [ "$x" = 0 ] && [ "$y" = 0 ] && return 0 ;;
        anywhere) return 0 ;;
      esac
    fi
    [ $SECONDS -lt $deadline ] || { echo "the window is ${w}x$h at $x,$y, not $1 $where"; return 1; }
    sleep 0.05
  done
}
shows_picture() { "$picture" 5 || { echo "the picture does not show ($1)"; return 1; }; }

window_is "$size" "$place"
shows_picture "in the window"
case "$how" in
  switch)
    before=$(geometry)
    xdotool key alt+Return
    window_is "${screen%x*}" covering
    shows_picture "full screen"
    xdotool key alt+Return
    window_is "$size" "$place"
    [ "$(geometry)" = "$before" ] || { echo "the window came back at $(geometry), not $before"; exit 1; }
    shows_picture "the window back"
    # The sunrise's bars, which draw every frame, run from its fourth second.
    while ((SECONDS - started < 4)); do sleep 0.1; done
    rate=$("$redraws" 'morvane v1.00' 3)
    echo "redraws a second after two switches: $rate"
    if [ -n "${MORVANE_SANITIZED:-}" ]; then
      echo "(a sanitizer build draws too slowly to keep the pace: not judged)"
    else
      # A pace lost shows as every other slot (30) or none (as fast as it
      # draws); two busy programs at the lowest priority beside it already
      # cost the show some frames a second on a 2-core machine (48 to 57).
      awk -v rate="$rate" 'BEGIN { exit !(rate >= 42 && rate <= 63) }' || { echo "not paced at 60 a second"; exit 1; }
    fi
    xdotool key Escape ;;
  double)
    pointer_at() {
      xdotool mousemove "$1" "$2"
      local deadline=$((SECONDS + 5))
      until [ "$("$probe" cursor)" = "$3" ]; do
        [ $SECONDS -lt $deadline ] || { echo "the pointer is not $3 at $1,$2 ($4)"; return 1; }
        sleep 0.05
      done
    }
    read -r x y w h < <(geometry)
    pointer_at $((x + w / 2)) $((y + h / 2)) hidden "over the picture"
    pointer_at 5 5 shown "beside the window"
    xdotool windowsize "$window" $((w + 320)) "$h"
    window_is "$((w + 320))x$h" anywhere
    read -r x y w h < <(geometry)
    pointer_at $((x + w / 2)) $((y + h / 2)) hidden "over the picture between bars"
    pointer_at $((x + 80)) $((y + h / 2)) shown "over a bar"
    "$closer" 'morvane v1.00' ;;
  fits) xdotool key Escape ;;
  bare)
    before=$(geometry)
    xdotool key alt+Return
    sleep 1
    [ "$(geometry)" = "$before" ] || { echo "Alt+Enter moved the window to $(geometry)"; exit 1; }
    xdotool key Escape ;;
esac
status=0
timeout 20 tail --pid=$pid -f /dev/null || { echo "the program did not end"; exit 1; }
wait $pid || status=$?
pid=""
echo "exit status $status"
[ "$status" -eq 0 ]
if [ "$how" = bare ] && [ -s "$errors" ]; then
  echo "said on standard error:"; cat "$errors"; exit 1
fi

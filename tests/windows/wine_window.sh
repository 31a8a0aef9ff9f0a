# The show in a window under Wine, sourced by wine_test.sh (its run
# "window"), on a virtual X server of 1600×1200 and a Wine desktop of that
# size, where a window twice the picture fits with its frame:
#   --window=0   refused: a box says why, Return closes it, status 2;
#   --window     the largest whole multiple that fits: a client area of
#                1280×960, every pixel a crisp 2×2 block showing the sunrise;
#                Alt+Enter to the full screen (640×480, the sunrise and its
#                bars), Alt+Enter back to the window in the same place (the
#                sunrise's lettering), then Escape: status 0;
#   --window=1   on a 16-bit screen (the window drawn by DirectDraw's blit,
#                where the others take GDI's): a client area of 640×480
#                showing the sunrise; F11 to the full screen (the sunrise and
#                its bars) and back to the same place; Escape once the bars
#                have begun: status 0.
# The whole screen with the window at 2× is kept in window-desktop.png.
# The program and the helper run under names of their own, which the prefix
# gives that desktop (Wine's desktop for an application); the other runs
# keep theirs of 640×480.
stop_virtual_x
start_virtual_x 1600x1200x24
cp "$build/morvane.exe" "$build/morvane-window.exe"
cp "$build/window_helper.exe" "$build/window_helper-window.exe"
if [ ! -f "$WINEPREFIX/.morvane-window-ready" ]; then
  for app in morvane-window.exe window_helper-window.exe; do
    WINEDLLOVERRIDES=$no_installers wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$app\\Explorer" \
      /v Desktop /d Window /f >/dev/null
  done
  WINEDLLOVERRIDES=$no_installers wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Window /d 1600x1200 /f \
    >/dev/null
  wineserver -w
  touch "$WINEPREFIX/.morvane-window-ready"
fi

# Keys into the Wine desktop with the pointer on the show: Wine takes no
# keys while the pointer is outside the desktop (which the full screen has
# made 640×480), nor, in a window, outside the show's window. Where the
# client area is known, the pointer goes to its middle; otherwise to the
# full screen's.
window_keys() {
  local width height left top
  read -r width height left top <<<"$client"
  xdotool mousemove $((${left:-0} + ${width:-640} / 2)) $((${top:-0} + ${height:-480} / 2))
  keys "$@"
}
window_helper() { WINEDLLOVERRIDES=$no_installers wine "$build/window_helper-window.exe" "$@"; }
# The client area: "WIDTH HEIGHT LEFT TOP".
client=""
measure_client() { client=$(window_helper client | tr -d '\r'); }
# window_shot NAME SCALE: the client area at `client`, block by block.
window_shot() {
  local _w _h left top
  read -r _w _h left top <<<"$client"
  "$host/tests/screen_judge" window-shot "$out/$1.png" "${left:-0}" "${top:-0}" "$2" "$out/$1-whole.png"
}

# start_window_show NAME ARGUMENTS...: as start_show, with the sound, for
# the program under its window name.
start_window_show() {
  local name=$1 home=$out/home-$1
  shift
  mkdir -p "$home"
  mkfifo "$out/$name.pipe"
  printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$out/$name.pipe" >"$home/.asoundrc"
  "$host/tests/paced_sound" "$out/$name.pipe" "$out/$name.raw" "$out/$name.start" &
  reader=$!
  HOME=$home WINEDLLOVERRIDES=$alsa_only wine "$build/morvane-window.exe" "$@" 2>"$out/$name.log" &
  show=$!
}

# Wine honours no DPI declaration to be seen from outside: the manifest is
# looked for in the program itself.
check "the program's manifest asks for per-monitor DPI awareness" \
  grep -aq '<dpiAwareness[^>]*>PerMonitorV2' "$build/morvane.exe"

client=""
echo "== --window=0"
WINEDLLOVERRIDES=$no_installers wine "$build/morvane.exe" --window=0 2>"$out/window-0.log" &
show=$!
box=false
helper find morvane >/dev/null && box=true
$box && { sleep 0.5; shot window-0-box; window_keys Return; }
end_of_show 20
check "--window=0 refused in a box ($(tr -d '\r' <"$out/window-0.log")), Return closes it, status $status" \
  test "$box" = true -a "$status" = 2

echo "== --window: the largest, Alt+Enter to the full screen and back"
start_window_show window-largest --window
first="" back=""
if wait_for_song window-largest; then
  measure_client && first=$client
  song_at 1.5 && window_shot window-2x 2 && "$host/tests/screen_judge" screen-shot "$out/window-desktop.png"
  song_at 2.5 && window_keys alt+Return
  client=""
  song_at 5 && shot window-full-screen
  window_keys alt+Return
  song_at 8 && measure_client && back=$client && window_shot window-2x-back 2
  window_keys Escape
fi
end_of_show 20
read -r width height _ <<<"$first"
check "--window: a client area of ${width:-?}x${height:-?}" test "$width $height" = "1280 960"
check "--window: the sunrise, every pixel a crisp 2x2 block" judge window-2x sunrise
check "--window, Alt+Enter: the full screen shows the sunrise and its bars" \
  judge window-full-screen sunrise,sunrise-bars,sunrise-lettering
check "--window, Alt+Enter again: the window where it was (${back:-none}, before: ${first:-none})" \
  test -n "$first" -a "$back" = "$first"
check "--window, back in the window: the sunrise's lettering" judge window-2x-back sunrise,sunrise-bars,sunrise-lettering
check "--window: Escape ends the show, status $status" test "$status" = 0

# The desktop in 16-bit colour, the picture's own format: the window is
# drawn with DirectDraw's blit through the clipper instead of GDI.
echo "== --window=1, on a desktop in 16-bit colour"
stop_virtual_x
start_virtual_x 1600x1200x16
start_window_show window-1x --window=1
client="" first="" back=""
if wait_for_song window-1x; then
  measure_client && first=$client
  song_at 1.5 && window_shot window-1x 1
  window_keys F11
  client=""
  song_at 4.5 && shot window-f11-full-screen
  window_keys F11
  song_at 6 && measure_client && back=$client
  window_keys Escape
fi
end_of_show 20
read -r width height _ <<<"$first"
check "--window=1: a client area of ${width:-?}x${height:-?}" test "$width $height" = "640 480"
check "--window=1: the sunrise" judge window-1x sunrise
check "--window=1, F11: the full screen shows the sunrise and its bars" \
  judge window-f11-full-screen sunrise,sunrise-bars,sunrise-lettering
check "--window=1, F11 again: the window where it was (${back:-none}, before: ${first:-none})" \
  test -n "$first" -a "$back" = "$first"
check "--window=1: Escape ends the show, status $status" test "$status" = 0

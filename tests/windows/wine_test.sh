#!/usr/bin/env bash
# The Windows build under Wine (called by tools/windows.sh --test): the show
# in a 640×480 Wine desktop on a virtual X server of its own, four runs:
#   no sound    no sound driver at all: the "Sound Error" box shows, Return
#               closes it, status 1;
#   close       the window closed by Alt+F4 during the sunrise: status 0;
#   escape      Escape in the title's fire: status 0;
#   whole show  to its end by itself, status 0: screenshots at known moments
#               of the song judged against the program's own pictures
#               (tests/show/frames); switches to another window for three
#               seconds and back swept over the show (the sunrise before
#               its bars and during them, the unrolling, the unrolled
#               picture's wait, the title's fire and its colours, the
#               zoomer, the closing pictures), handed back as the task bar
#               does or with the show's window still minimised (DirectDraw
#               loses the surfaces; the show goes on on its song, makes its
#               window whole, restores them and shows its scene again), each
#               followed by a screenshot, and the title still beginning at
#               its order; and
#               the sound written compared with libxmp's own rendering of the
#               module;
#   window      the show in a window, and Alt+Enter (wine_window.sh).
# Sound goes to ALSA's file plugin, into a pipe that paced_sound empties at
# the pace of a real sound card into a recording. The Wine prefix, the
# screenshots and the recordings stay in BUILD/wine-prefix and
# BUILD/wine-test.
set -euo pipefail
build=$(cd "$1" && pwd) host=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/smoke/virtual_x.sh"
out=$build/wine-test
rm -rf "$out" && mkdir -p "$out"
frames=$root/tests/show/frames
export WINEPREFIX=$build/wine-prefix WINEARCH=win64 WINEDEBUG=-all
# No offer to install Mono or Gecko and no menu entries; the sound through
# ALSA alone, or none. Wine's own files stay in the build folder too.
no_installers="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$build/wine-home
mkdir -p "$HOME"
alsa_only="$no_installers;winepulse.drv,wineoss.drv=d"
no_sound_driver="$no_installers;winealsa.drv,winepulse.drv,wineoss.drv=d"

passed=0 failed=0
check() {  # description, then the command that must succeed
  local what=$1; shift
  if "$@"; then echo "wine: $what: ok"; passed=$((passed + 1)); else echo "wine: $what: FAILED"; failed=$((failed + 1)); fi
}

# The prefix once: the desktop of 640×480 that DirectDraw's exclusive mode
# needs on a virtual X server, and the renderer whose flips show on it.
if [ ! -f "$WINEPREFIX/.morvane-ready" ]; then
  echo "== a Wine prefix in $WINEPREFIX"
  WINEDLLOVERRIDES=$no_installers wineboot -i >/dev/null 2>&1 || true
  WINEDLLOVERRIDES=$no_installers wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
  WINEDLLOVERRIDES=$no_installers wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 640x480 /f >/dev/null
  WINEDLLOVERRIDES=$no_installers wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d gdi /f >/dev/null
  wineserver -w
  touch "$WINEPREFIX/.morvane-ready"
fi

start_virtual_x 640x480x24
show=0 reader=0
finish() {
  [ "$show" -ne 0 ] && kill "$show" 2>/dev/null
  [ "$reader" -ne 0 ] && kill "$reader" 2>/dev/null
  wineserver -k 2>/dev/null || true
  stop_virtual_x
}
trap finish EXIT
# Keys as a viewer types them, into the Wine desktop's X window. A Wine that
# ended took the X focus away with its desktop: it goes to the new one, and
# Wine is given a moment to take the focus in before the keys come. A key
# with a modifier (alt+F4) is held as long as a hand holds it.
keys() {
  xdotool search --limit 1 --name ' - Wine desktop$' windowfocus --sync
  sleep 0.5
  local key
  for key in "$@"; do
    if [[ "$key" == *+* ]]; then
      xdotool keydown "${key%%+*}" sleep 0.2 key "${key#*+}" sleep 0.2 keyup "${key%%+*}"
    else
      xdotool key "$key"
    fi
  done
}

helper() { WINEDLLOVERRIDES=$no_installers wine "$build/window_helper.exe" "$@"; }
shot() { "$host/tests/screen_judge" shot "$out/$1.png"; }
judge() { "$host/tests/screen_judge" judge "$out/$1.png" "$frames" "$2"; }

# start_show NAME sound|none [WINEDEBUG]: the show in the background, its
# standard error in NAME.log; with sound, a recording in NAME.raw and the
# song's start in NAME.start. Wine does not hold a flip until the next
# refresh, so the show draws as many frames as it is given time for: the
# whole show runs at the lowest priority, beside the test command's
# background builds, and still draws more than the display shows (it follows
# the song's clock). So do the runs that Escape and Alt+F4 end (a window
# closed by Alt+F4 is deactivated before it is destroyed, which loses the
# surfaces: a frame drawn in between gives itself up, as after any switch
# away). The run without a sound device draws nothing.
start_show() {
  local name=$1 sound=$2 debug=${3:--all} priority=0
  case $name in whole | escape | close) priority=19 ;; esac
  local home=$out/home-$name
  mkdir -p "$home"
  if [ "$sound" = sound ]; then
    mkfifo "$out/$name.pipe"
    printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$out/$name.pipe" >"$home/.asoundrc"
    "$host/tests/paced_sound" "$out/$name.pipe" "$out/$name.raw" "$out/$name.start" &
    reader=$!
    # Of a trace, only the calls of Restore and the activations are kept.
    HOME=$home WINEDLLOVERRIDES=$alsa_only WINEDEBUG=$debug nice -n $priority wine "$build/morvane.exe" \
      2> >(grep --line-buffered -E '_Restore |device_parent_activate|^[^0-9]' >"$out/$name.log") &
  else
    HOME=$home WINEDLLOVERRIDES=$no_sound_driver nice -n $priority wine "$build/morvane.exe" 2>"$out/$name.log" &
  fi
  show=$!
}

# Waits up to SECONDS for the show to end and sets `status` to its exit
# status, 124 when it did not end.
status=0
end_of_show() {
  status=0
  if timeout "$1" tail --pid=$show -f /dev/null; then wait $show || status=$?; else status=124 && kill $show; fi
  show=0
  [ "$reader" -ne 0 ] && { wait $reader || true; reader=0; }
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# Waits up to 60 s for the song to start; then song_at S sleeps until S
# seconds into the song.
song_zero=0
wait_for_song() {
  local start=$out/$1.start
  for _ in $(seq 600); do [ -s "$start" ] && break; sleep 0.1; done
  [ -s "$start" ] || { echo "the song did not start"; return 1; }
  song_zero=$(cat "$start")
}
song_at() {
  local now left
  now=$(date +%s%3N)
  left=$((song_zero + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000 }') - now))
  [ "$left" -gt 0 ] && sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", ms / 1000 }')"
  return 0
}

# MORVANE_WINE_RUNS picks some of the runs, for a developer at work.
runs=" ${MORVANE_WINE_RUNS:-no-sound close escape whole window} "
wanted() { [[ "$runs" == *" $1 "* ]]; }

if wanted no-sound; then
echo "== no sound device"
start_show no-sound none
box=false
helper find "Sound Error" >/dev/null && box=true
$box && { sleep 0.5; shot sound-error; keys Return; }
end_of_show 20
check "no sound device: the \"Sound Error\" box shows, Return closes it, status $status" \
  test "$box" = true -a "$status" = 1

fi

if wanted close; then
echo "== the window closed by Alt+F4 during the sunrise"
start_show close sound
wait_for_song close && song_at 2 && shot close-sunrise && keys alt+F4
end_of_show 20
check "the window closed by Alt+F4, status $status" test "$status" = 0

fi

if wanted escape; then
echo "== Escape in the title"
start_show escape sound
wait_for_song escape && song_at 36 && shot escape-title && keys Escape
end_of_show 20
check "Escape in the title's fire, status $status" test "$status" = 0
check "the title before Escape" judge escape-title title-begins,title-sparks,title-colours
check "the sound written until Escape is the song" "$host/tests/compare_sound" --device-gaps "$root/resources/soundtrack.xm" "$out/escape.raw"

fi

if wanted whole; then
echo "== the whole show (about 4½ minutes)"
# DirectDraw's calls traced, to see the surfaces lost and restored.
start_show whole sound -all,trace+ddraw
# Each moment (seconds into the song), its name, and the program's own
# pictures (tests/show/frames) whose shared parts the shot must show. A
# moment marked "away" is a switch to another window for three seconds at
# that moment, handed back as the task bar does; "focus-only" hands back
# only the focus, the show's window still minimised (a task bar that looked
# before the show was minimised); "late-deactivation" hands it back as the
# task bar does and then tells the show of a deactivation that it takes in
# only after the return (its minimising then comes after the return); a
# kind with ":S" stays away S seconds instead (the bars' switch, so that its
# shot comes well before the bars end). Its shot comes just after the
# return. The switches sweep the opening: the
# sunrise before its bars, the bars, the unrolling, the picture's wait, the
# title's fire and its colours, the zoomer, the closing pictures.
sunrise=sunrise,sunrise-bars,sunrise-lettering
title=title-begins,title-sparks,title-colours zoomer=zoomer-begins,zoomer
away_s=3
moments=("1 still-back $sunrise away" "5 bars-back $sunrise,!sunrise focus-only:2"
         "11.5 unrolling-back drop-in late-deactivation" "20 drop-in-back drop-in focus-only"
         "28.5 drop-in-before-title drop-in" "31 title-on-its-order $title" "33 fire-back $title away"
         "41 fire $title" "48 colours-back $title late-deactivation" "60 colours $title"
         "96 zoomer-back $zoomer away" "105 zoomer-after $zoomer" "150 zoomer $zoomer"
         "160 zoomer-back-2 $zoomer focus-only" "253 ending-back ending late-deactivation" "258 ending ending")
switches=0 expected_activations=""
if wait_for_song whole; then
  for moment in "${moments[@]}"; do
    read -r at name _ how <<<"$moment"
    song_at "$at"
    if [ -n "$how" ]; then
      kind=${how%%:*} seconds=$away_s
      [[ "$how" == *:* ]] && seconds=${how#*:}
      printf '%s s, %s: ' "$at" "$how" >>"$out/away.txt"
      helper away $((seconds * 1000)) ${kind/#away/} >>"$out/away.txt" || true
      switches=$((switches + 1))
      # DirectDraw hears of each deactivation (0) and activation (0x1).
      expected_activations+="0 0x1 "
      [ "$kind" = late-deactivation ] && expected_activations+="0 "
      song_at "$(awk -v s="$at" -v a="$seconds" 'BEGIN { print s + a + 0.6 }')"
    fi
    shot "$name"
  done
fi
end_of_show 40
check "the whole show to its end, status $status" test "$status" = 0
for moment in "${moments[@]}"; do
  read -r at name expected how <<<"$moment"
  if [ -n "$how" ]; then
    seconds=$away_s
    [[ "$how" == *:* ]] && seconds=${how#*:}
    at="$at + $seconds, back"
  fi
  check "at ${at} s of the song: $name" judge "$name" "$expected"
done
given_back=$(grep -c 'given back: yes' "$out/away.txt" || true)
# After each return the show's window covers the screen again, in front.
whole_again=$(grep -c "the show's window: 640x480 at 0,0, in front" "$out/away.txt" || true)
echo "wine: the switches away and back:"
sed 's/^/wine:   /' "$out/away.txt"
# Restore is called only on a surface that IsLost reports lost.
lost=$(grep -c '_Restore ' "$out/whole.log" || true)
activations=$(grep -o 'device_parent_activate.*activate [0-9a-fx]*' "$out/whole.log" | awk '{ print $NF }' | tr '\n' ' ')
check "$switches switches away and back: surfaces lost and restored ($lost calls of Restore; activations: $activations)" \
  test "$given_back" -eq "$switches" -a "$whole_again" -eq "$switches" -a "$lost" -gt 0 -a "$activations" = "$expected_activations"
check "the sound written is the song" "$host/tests/compare_sound" --device-gaps "$root/resources/soundtrack.xm" "$out/whole.raw"
fi

# Last, as it takes an X server of its own: the show in a window.
if wanted window; then . "$root/tests/windows/wine_window.sh"; fi

echo "Windows tests under Wine: $passed passed, $failed failed (screenshots and recordings in $out)"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# The Windows build's processor time over the whole show under Wine, in steps
# of five seconds, as bench/processor_steps.sh measures the Linux build's:
# the show in the 640×480 Wine desktop of the Windows tests, on a virtual X
# server of its own, its sound through ALSA's file plugin into a pipe that
# the tests' paced sound card empties at a real card's pace, so that the
# show keeps its song's pace. One line a step with the share of one
# processor core that the program took, and that Wine's server took for it.
#   bash bench/wine_processor_steps.sh [WINDOWS_BUILD] [HOST_BUILD]
# WINDOWS_BUILD (build-windows) holds morvane.exe and the Wine prefix that
# `bash tools/windows.sh --test` made; HOST_BUILD (build) the Linux build's
# tests/paced_sound.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-windows}" && pwd) host=$(cd "${2:-build}" && pwd)
export WINEPREFIX=$build/wine-prefix WINEARCH=win64 WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/.morvane-ready" ] || [ ! -x "$host/tests/paced_sound" ]; then
  echo "processor steps not measured: run bash tools/windows.sh --test first (the Wine prefix, the paced sound card)"
  exit 0
fi
. "$here/../tests/smoke/virtual_x.sh"
. "$here/measure_steps.sh"
out=$(mktemp -d)
export HOME=$out
printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$out/sound.pipe" >"$out/.asoundrc"
mkfifo "$out/sound.pipe"
start_virtual_x 640x480x24
"$host/tests/paced_sound" "$out/sound.pipe" /dev/null "$out/start" &
reader=$!
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winepulse.drv,wineoss.drv=d" \
  wine "$build/morvane.exe" 2>/dev/null &
launcher=$!
trap 'kill $launcher $reader 2>/dev/null || true; wineserver -k 2>/dev/null || true; stop_virtual_x; rm -rf "$out"' EXIT
# The show's own process (Wine's launcher waits for it), and this prefix's
# server of all the Wine servers that may run here.
of_this_prefix() {
  local pid
  for pid in $(pgrep -x "$1" || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$pid" && return
  done
}
# The steps count from the song's start, as the Linux build's do from the
# program's.
for _ in $(seq 600); do [ -s "$out/start" ] && break; sleep 0.1; done
program=$(of_this_prefix morvane.exe) server=$(of_this_prefix wineserver64)
[ -n "$program" ] && [ -n "$server" ] || { echo "no show or no Wine server under Wine"; exit 1; }
measure_steps program "$program" wineserver "$server"
status=0
wait $launcher || status=$?
echo "exit status $status"

#!/usr/bin/env bash
# The sound device that goes mid-show and the one that comes: the real
# program under a virtual X server, its sound through a PulseAudio server of
# the test's own whose only device is a null sink (headphones, say). A few
# seconds into the show the sink is unloaded, and a few seconds later a new
# one is loaded. The show must go on meanwhile, play into the new sink within
# 2 s of its coming, and play there the song at the moment the song has
# reached by then (each sink's monitor recorded and placed in the song:
# song_position), then end with status 0 at Escape.
#
#   sound_device.sh PROGRAM SONG_POSITION MODULE
set -euo pipefail
program=$1 song_position=$2 module=$3
. "$(dirname "$0")/virtual_x.sh"

gone_after=5    # seconds of the song before the sink goes
away=3          # seconds without a sink
played_after=4  # seconds of sound in the new sink before Escape
rate=44100

work=$(mktemp -d)
server="" pid="" recorders=()
finish() {
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true
  for recorder in "${recorders[@]}"; do kill "$recorder" 2>/dev/null || true; done
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  stop_virtual_x
  rm -rf "$work"
}
trap finish EXIT

# A server of the test's own: its own runtime folder, no configuration read,
# no exit when idle, reached by its socket alone.
export HOME=$work XDG_RUNTIME_DIR=$work PULSE_RUNTIME_PATH=$work/pulse PULSE_SERVER=unix:$work/native
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/native" \
  --load="module-null-sink sink_name=first" 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do pactl list short sinks 2>/dev/null | grep -q first && break; sleep 0.05; done
pactl list short sinks | grep -q first || { echo "no PulseAudio server"; cat "$work/server.log"; exit 1; }

start_virtual_x 1280x960x24
export SDL_AUDIODRIVER=pulseaudio
start=$(date +%s.%N)
# Arithmetic on seconds: awk's, as bash has only whole numbers.
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
holds() { awk "BEGIN { exit !($1) }"; }
seconds() { calc "$(date +%s.%N) - $start"; }
# A recording of a sink's monitor, in small pieces. A null sink's monitor
# gives sound only while a stream plays into the sink: the recording begins
# with the stream, and ends with the sink.
record() {
  parec -d "$1.monitor" --raw --format=s16le --rate=$rate --channels=2 --latency-msec=50 >"$work/$1.raw" \
    2>/dev/null &
  recorders+=($!)
}
# The server's news of streams coming and going, each line with its time: a
# look with pactl takes a good part of a second on a busy machine.
# It ends with the server.
stdbuf -oL pactl subscribe 2>/dev/null |
  perl -MTime::HiRes=time -ne 'BEGIN { $start = shift; $| = 1 } printf "%.3f %s", time - $start, $_ if /sink-input/' \
    "$start" >"$work/events" &
# The time of the first news of a stream (sink-input) $1 ("new" or "remove")
# after the second $2, waiting up to $3 seconds for it.
stream_news() {
  local deadline=$((SECONDS + ${3%.*} + 1)) at
  while [ $SECONDS -le $deadline ]; do
    at=$(awk -v what="'$1'" -v after="$2" '$3 == what && $5 == "sink-input" && $1 > after { print $1; exit }' \
      "$work/events")
    [ -n "$at" ] && { echo "$at"; return 0; }
    sleep 0.05
  done
  return 1
}
# Waits up to $2 seconds for a stream on the server; true once there is one.
stream_within() {
  local deadline
  deadline=$(calc "$(date +%s.%N) + $1")
  while holds "$(date +%s.%N) < $deadline"; do
    pactl list short sink-inputs 2>/dev/null | grep -q . && return 0
    sleep 0.02
  done
  return 1
}

record first
"$program" 2>"$work/program.log" &
pid=$!
stream_within 20 || { echo "the program never played"; cat "$work/program.log"; exit 1; }
wait_for_program_window
sleep $gone_after
pactl unload-module "$(pactl list short modules | awk '$2 == "module-null-sink" { print $1 }')"
gone=$(stream_news remove 0 5) || { echo "the program's stream did not go with its sink"; exit 1; }
sleep $away
kill -0 $pid 2>/dev/null || { echo "the show ended when its sound device went"; cat "$work/program.log"; exit 1; }
came=$(seconds)
pactl load-module module-null-sink sink_name=second >/dev/null
record second
back=$(stream_news new "$came" 5) || { echo "no stream in the new device"; cat "$work/program.log"; exit 1; }
sleep $played_after
xdotool key Escape
timeout 20 tail --pid=$pid -f /dev/null || { echo "the program did not end"; exit 1; }
status=0
wait $pid || status=$?
pid=""
echo "exit status $status"
[ "$status" -eq 0 ] || { cat "$work/program.log"; exit 1; }
kill "${recorders[@]}" 2>/dev/null || true
wait "${recorders[@]}" 2>/dev/null || true
recorders=()

# The song where the first device's sound ended and where the new device's
# began: it went on meanwhile as the clock did. (Against the clock since its
# start the song may lag, on a busy machine, as far as the device ran dry.)
end_of_first=$("$song_position" --end "$module" "$work/first.raw") || { echo "the first device did not play the song"; exit 1; }
start_of_second=$("$song_position" "$module" "$work/second.raw") || { echo "the new device did not play the song"; exit 1; }
printf 'the sink went at %.2f s, the song heard to %.3f s\n' "$gone" "$(calc "$end_of_first / $rate")"
printf 'the new sink was asked for at %.2f s, its stream came %.2f s later with the song at %.3f s\n' "$came" \
  "$(calc "$back - $came")" "$(calc "$start_of_second / $rate")"
off=$(calc "(($start_of_second - $end_of_first) / $rate - ($back - $gone)) * 1000")
printf 'the song went on by %.3f s in the %.3f s without a device (%+.0f ms)\n' \
  "$(calc "($start_of_second - $end_of_first) / $rate")" "$(calc "$back - $gone")" "$off"
# The streams' news come within a few milliseconds on a quiet machine, a
# stream plays from its server's first buffer on, and the sound that the
# server held when the sink went was never heard; on a machine that other
# work keeps busy, the news and the device's first look come up to a few
# tenths of a second late. A song that stood still meanwhile, or took up
# from where it stopped, would be off by the whole 3 s.
holds "$off < 500 && $off > -500" || { echo "the song did not go on with the clock"; exit 1; }
holds "$back - $came < 2" || { echo "the new device played only after 2 s"; exit 1; }

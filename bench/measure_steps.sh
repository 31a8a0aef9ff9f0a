# Sourced by processor_steps.sh and wine_processor_steps.sh: the processor
# time of a running show in steps of five seconds, one line a step with the
# share of one processor core that each process took and the scene the
# show was in by its timeline, then the highest step of the first process.
#   measure_steps LABEL PID [LABEL PID...]
# Returns when the first process has ended.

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

# A process's processor time so far, user and system, in clock ticks.
ticks_of() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }  # past the name, which may hold spaces
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

measure_steps() {
  local labels=() pids=() step=5 hz
  hz=$(getconf CLK_TCK)
  while (($# >= 2)); do labels+=("$1") pids+=("$2"); shift 2; done
  local program=${pids[0]} start last_time now from to share scene i
  local -a last_ticks=() ticks=()
  start=$(date +%s.%N) last_time=$start
  for i in "${!pids[@]}"; do last_ticks[i]=$(ticks_of "${pids[i]}") || { echo "${labels[i]} did not start"; return 1; }; done
  local highest=0 highest_at="" header
  header=$(printf '%-9s' seconds)
  for i in "${!labels[@]}"; do header+=$(printf ' %12s' "${labels[i]} %"); done
  echo "$header  scene"
  while timeout $step tail --pid="$program" -f /dev/null; [ $? -eq 124 ]; do
    for i in "${!pids[@]}"; do ticks[i]=$(ticks_of "${pids[i]}") || break 2; done
    now=$(date +%s.%N)
    read -r from to < <(awk -v s="$start" -v a="$last_time" -v b="$now" 'BEGIN { printf "%d %d\n", a - s, b - s }')
    scene=$(scene_at "$from")
    local line
    line=$(printf '%3d–%-5d' "$from" "$to")
    for i in "${!pids[@]}"; do
      share=$(awk -v t=$((ticks[i] - last_ticks[i])) -v hz="$hz" -v a="$last_time" -v b="$now" \
        'BEGIN { printf "%.0f", 100 * t / hz / (b - a) }')
      line+=$(printf ' %10d %%' "$share")
      if ((i == 0 && share > highest)); then highest=$share highest_at="$from–$to s, $scene"; fi
      last_ticks[i]=${ticks[i]}
    done
    echo "$line  $scene"
    last_time=$now
  done
  echo "highest step of ${labels[0]}: $highest % of one core ($highest_at)"
  echo "the show ended after $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s" \
    "(its song: about 266 s)"
}

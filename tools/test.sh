#!/usr/bin/env bash
# Builds morvane and runs every test: a release build with the whole suite
# (the real program under a virtual X server included), the Debian package
# installed, started and removed again (as root), the Windows build under
# Wine (tools/windows.sh --test), the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threaded tests under ThreadSanitizer.
#
#   bash tools/test.sh           everything
#   bash tools/test.sh --quick   the release build and its suite alone
#
# Every package is installed first, one install after the other. Each
# variant is then configured and built once, in a folder of its own (build,
# build-windows, build-asan, build-tsan), through ccache. The Windows build
# and the sanitizer builds start at once, one after the other, at the lowest
# priority: they take the processor time that the release build and suite
# leave idle, so that the tests that run the real program in real time keep
# the processors they need. The ThreadSanitizer build builds only the test
# programs it runs, the sanitizer builds no benchmarks. Every phase says how
# long it took and the processor time it used, and a table at the end adds
# them up.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
usage="usage: bash tools/test.sh [--quick]"
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  -h | --help) echo "$usage"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

ticks=$(getconf CLK_TCK)
summary=()
seconds_since() { echo $(( (${EPOCHREALTIME/./} - ${1/./}) / 1000000 )); }
# Sets cpu to the processor seconds, user and system, of the processes that
# this shell started and saw end.
read_cpu() {
  local stat
  read -r -a stat <"/proc/$BASHPID/stat"
  cpu=$(( (stat[15] + stat[16]) / ticks ))
}
# note NAME SECONDS PROCESSOR_SECONDS: a line of the table at the end.
note() { summary+=("$(printf '%-46s %6d s %6d s' "$@")"); }
# phase NAME COMMAND...: runs the command as one phase of the table.
phase() {
  local name=$1 from=$EPOCHREALTIME cpu cpu_from
  shift
  echo "== $name"
  read_cpu
  cpu_from=$cpu
  "$@"
  read_cpu
  note "$name" "$(seconds_since "$from")" $((cpu - cpu_from))
  echo "-- $name: $(seconds_since "$from") s, processors $((cpu - cpu_from)) s"
}
started=$EPOCHREALTIME

. tools/packages.sh
# All of them before any build starts: no install runs beside another.
installs() {
  install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
  $quick && return 0
  install_missing "${WINDOWS_PACKAGES[@]}"
  ensure_source_list
  # Where Wine cannot be installed, the Windows tests say so and skip.
  install_missing "${WINE_PACKAGES[@]}" || echo "Wine could not be installed"
}
phase "installs" installs
jobs=$(nproc)

# The compiler cache, kept where ccache keeps it (~/.cache/ccache unless
# CCACHE_DIR says otherwise): a second run compiles only what changed, and
# the generators' own builds, which the tests start, compile once for all
# variants. The test programs' precompiled headers are cached too.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

# build DIR TARGET CMAKE_OPTION...: configures a variant and builds the target.
build() {
  local dir=$1 target=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "$target"
}

# suite DIR CTEST_OPTION...: runs the tests of a variant that is built.
suite() {
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

# background DIR COMMAND...: a build in the background. Its output goes to
# DIR/build.log, its process to DIR/build.pid, its exit status, seconds and
# processor seconds to DIR/build.status once it is done.
background() {
  local dir=$1 from=$EPOCHREALTIME status=0 cpu cpu_from
  shift
  mkdir -p "$dir"
  rm -f "$dir/build.status"
  read_cpu
  cpu_from=$cpu
  "$@" >"$dir/build.log" 2>&1 &
  echo $! >"$dir/build.pid"
  wait $! || status=$?
  read_cpu
  echo "$status $(seconds_since "$from") $((cpu - cpu_from))" >"$dir/build.status"
}

# The process and every process under it.
process_tree() {
  echo "$1"
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do process_tree "$child"; done
}

# await DIR NAME: waits for a background build, which from now on runs at the
# priority of everything else (where this shell may raise it: as root); its
# output follows once it is done.
await() {
  local dir=$1 name=$2 status seconds cpu
  while [ ! -e "$dir/build.pid" ] && [ ! -e "$dir/build.status" ]; do sleep 1; done
  renice -n "$(nice)" -p $(process_tree "$(cat "$dir/build.pid" 2>/dev/null)") >/dev/null 2>&1 || true
  while [ ! -e "$dir/build.status" ]; do sleep 1; done
  read -r status seconds cpu <"$dir/build.status"
  if [ "$status" -ne 0 ]; then
    cat "$dir/build.log"
    echo "the build in $dir failed"
    return 1
  fi
  grep -v '^\[' "$dir/build.log" || true  # its warnings, without the progress lines
  echo "(built in $seconds s in the background, processors $cpu s)"
  note "$name (background)" "$seconds" "$cpu"
}

lanes=(build-windows build-asan build-tsan)
# Ends the background builds, unless they are done (their process may be
# another one's by now).
stop_lane() {
  [ -e build-asan/lane.done ] || kill $(process_tree "$(cat build-asan/lane.pid 2>/dev/null)") 2>/dev/null || true
}
if ! $quick; then
  mkdir -p "${lanes[@]}"
  for dir in "${lanes[@]}"; do rm -f "$dir"/build.{status,pid}; done
  rm -f build-asan/lane.{pid,done}
  # The builds one after the other, at the lowest priority, in a process that
  # is not this shell's child: the processor time they take is counted once
  # they are done, not in the phase that happens to see them end. The Windows
  # build first: its tests come first.
  (
    (
      echo $BASHPID >build-asan/lane.pid
      renice -n 19 -p $BASHPID >/dev/null
      background build-windows bash tools/windows.sh
      background build-asan build build-asan all -DMORVANE_SANITIZE=address -DMORVANE_BENCHMARKS=OFF
      read -r status _ _ <build-asan/build.status
      if [ "$status" -eq 0 ]; then
        background build-tsan build build-tsan morvane_threads_tests -DMORVANE_SANITIZE=thread -DMORVANE_BENCHMARKS=OFF
      fi
      touch build-asan/lane.done
    ) &
  )
  trap stop_lane EXIT
fi

phase "release build" build build all
phase "release suite" suite build
if ! $quick; then
  phase "the Debian package: install, start, remove" bash packaging/test_package.sh build
  phase "waiting for the Windows build" await build-windows "Windows build, libxmp included"
  phase "the Windows build under Wine" bash tools/windows.sh --test
  phase "waiting for the ASan and UBSan build" await build-asan "ASan and UBSan build"
  phase "ASan and UBSan suite" suite build-asan
  phase "waiting for the TSan build" await build-tsan "TSan build, threaded tests"
  phase "TSan, threaded tests" suite build-tsan -L threads
  trap - EXIT
fi

read_cpu
if ! $quick; then
  for dir in "${lanes[@]}"; do
    cpu=$((cpu + $(cut -d' ' -f3 "$dir/build.status")))
  done
fi
note "all" "$(seconds_since "$started")" "$cpu"
echo "== time taken, and processor time"
printf '%s\n' "${summary[@]}"

#!/usr/bin/env bash
# Builds morvane and runs every test: a release build with the whole suite
# (the real program under a virtual X server included), the Debian package
# installed, started and removed again (as root), the Windows build under
# Wine (tools/windows.sh --test), the web page under node and in headless
# Chromium (tools/web.sh --test), the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threaded tests under ThreadSanitizer.
#
#   bash tools/test.sh           everything
#   bash tools/test.sh --quick   the release build and its suite alone
#
# Every package is installed first, one install after the other. Each
# variant is then configured and built once, in a folder of its own (build,
# build-windows, build-web, build-asan, build-tsan), through ccache. The
# Windows, web and sanitizer builds run in background lanes (the tables
# below) at the lowest priority: they take the processor time that the
# release build and suite leave idle, so that the tests that run the real
# program in real time keep the processors they need. The web page's tests
# run beside the show under Wine, which mostly waits as they do. The
# ThreadSanitizer build builds and runs only the threaded test programs
# (tests/threads.cmake says which suite it leaves out), the sanitizer builds
# no benchmarks. Every phase says how long it took and the processor time
# it used, and a table at the end adds them up.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib/options.sh
take_option mode all --quick=quick -- "$@"
quick=false
[ "$mode" = quick ] && quick=true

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
note() { summary+=("$(printf '%-54s %6d s %6d s' "$@")"); }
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
. tools/lib/install.sh
. tools/lib/ccache.sh
# All of them before any build starts: no install runs beside another.
installs() {
  install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
  $quick && return 0
  install_missing "${WINDOWS_PACKAGES[@]}"
  ensure_source_list
  # Where Wine cannot be installed, the Windows tests say so and skip.
  install_missing "${WINE_PACKAGES[@]}" || echo "Wine could not be installed"
  install_missing "${WEB_PACKAGES[@]}"
  # Where Chromium cannot be installed, the web page's tests say so and skip.
  install_missing "${WEB_TEST_PACKAGES[@]}" || echo "Chromium could not be installed"
  command -v npm >/dev/null || install_missing npm
}
phase "installs" installs
jobs=$(nproc)

# One style for every C and C++ file of the tree, as .clang-format has it;
# `clang-format -i FILE` puts a file right. The files git tracks, wherever
# they are; without a checkout (a tree unpacked from an archive) every such
# file outside the folders that .gitignore leaves out (build*, out).
style() {
  local patterns=('*.c' '*.cc' '*.cpp' '*.h' '*.hpp') names=() pattern
  if [ -e .git ] && command -v git >/dev/null; then
    git ls-files -z -- "${patterns[@]}"
  else
    for pattern in "${patterns[@]}"; do names+=(-o -name "$pattern"); done
    find . \( -path './build*' -o -path ./out \) -prune -o -type f \( "${names[@]:1}" \) -print0
  fi | xargs -0 -r clang-format --dry-run --Werror
}
phase "the code's style" style

# The compiler cache, for every variant and the builds that the tests start.
use_ccache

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

# background DIR COMMAND...: a build (or a suite) in the background. Its
# output goes to DIR/build.log, its process to DIR/build.pid, its exit
# status, seconds and processor seconds to DIR/build.status once it is done.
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

# The page, and the programs of its tests that run under node.
web_build() { bash tools/web.sh && cmake --build build-web -j "$jobs" --target morvane_web_tests; }

# The jobs that run in the background, one line each: the folder of its
# output and status; the job that must have succeeded before it starts (where
# that one failed, it fails without running); its name in the table at the
# end; its command.
background_jobs=(
  # folder          needs          name                                     command
  "build-windows    |             | Windows build, libxmp included          | bash tools/windows.sh"
  "build-web        |             | web build, libxmp included              | web_build"
  "build-asan       |             | ASan and UBSan build                    | build build-asan all -DMORVANE_SANITIZE=address -DMORVANE_BENCHMARKS=OFF"
  "build-tsan       |             | TSan build, threaded tests              | build build-tsan morvane_threads_tests -DMORVANE_SANITIZE=thread -DMORVANE_BENCHMARKS=OFF"
  "build-tsan/suite | build-tsan  | TSan, threaded tests                    | suite build-tsan -L threads -LE long_show"
  "build-web/test   | build-web   | the web page under node and in Chromium | bash tools/web.sh --test"
)
# The lanes, one line each: its priority and its jobs, which it runs one
# after the other. Two lanes at the lowest priority start first and take
# the processor time that this shell's phases leave idle (the release
# build's links, the Wine tests that mostly wait for the show in real time):
# the Windows build first, as its tests come first, then the web build and
# the ASan build; the TSan build and then its suite, whose show runs in
# virtual time and so loses nothing at a low priority. The web page's tests
# start with the Wine tests, at this shell's priority, and run beside them
# once the web build is there: the page's frames and sound keep real time,
# as the show under Wine does, and both mostly wait.
lanes=(
  "lowest  build-windows build-web build-asan"
  "lowest  build-tsan build-tsan/suite"
  "ours    build-web/test"
)
declare -A job_needs job_name job_command
for line in "${background_jobs[@]}"; do
  IFS='|' read -r folder needs name command <<<"$line"
  read -r folder <<<"$folder"
  read -r needs <<<"$needs"
  read -r name <<<"$name"
  job_needs[$folder]=$needs job_name[$folder]=$name job_command[$folder]=$command
done
unset line folder needs name command

# run_job FOLDER: runs a background job once the job it needs is done.
run_job() {
  local dir=$1 needs=${job_needs[$1]} status
  if [ -n "$needs" ]; then
    while [ ! -e "$needs/build.status" ]; do sleep 1; done
    read -r status _ <"$needs/build.status"
    if [ "$status" -ne 0 ]; then
      mkdir -p "$dir"
      echo "not run: ${job_name[$needs]} failed (its output is in $needs/build.log)" >"$dir/build.log"
      echo "1 0 0" >"$dir/build.status"
      return 0
    fi
  fi
  # shellcheck disable=SC2086  # the command's words
  background "$dir" ${job_command[$dir]}
}

# start_lanes NUMBER...: starts the lanes of these numbers (from 0, as
# listed), each not this shell's child: the processor time a lane's jobs take
# is counted once they are done (in build.status), not in the phase that
# happens to see them end.
start_lanes() {
  local number priority dirs
  for number in "$@"; do
    read -r priority dirs <<<"${lanes[$number]}"
    rm -f build/lane-$number.{pid,done}
    (
      (
        echo $BASHPID >build/lane-$number.pid
        [ "$priority" = ours ] || renice -n 19 -p $BASHPID >/dev/null
        for dir in $dirs; do run_job "$dir"; done
        touch build/lane-$number.done
      ) &
    )
  done
}
# Ends the lanes that are not done (their processes may be others' by now).
stop_lanes() {
  local number
  for number in "${!lanes[@]}"; do
    [ ! -e build/lane-$number.pid ] || [ -e build/lane-$number.done ] ||
      kill $(process_tree "$(cat build/lane-$number.pid)") 2>/dev/null || true
  done
}

# await DIR: waits for a background job, which from now on runs at the
# priority of everything else (where this shell may raise it: as root); its
# output follows once it is done.
await() {
  local dir=$1 name=${job_name[$1]} status seconds cpu
  while [ ! -e "$dir/build.pid" ] && [ ! -e "$dir/build.status" ]; do sleep 1; done
  renice -n "$(nice)" -p $(process_tree "$(cat "$dir/build.pid" 2>/dev/null)") >/dev/null 2>&1 || true
  while [ ! -e "$dir/build.status" ]; do sleep 1; done
  read -r status seconds cpu <"$dir/build.status"
  if [ "$status" -ne 0 ]; then
    cat "$dir/build.log"
    echo "$name failed (its output is in $dir/build.log)"
    return 1
  fi
  grep -v '^\[' "$dir/build.log" || true  # a suite's results, a build's warnings without its progress lines
  echo "($name: $seconds s in the background, processors $cpu s)"
  note "$name (background)" "$seconds" "$cpu"
}

if ! $quick; then
  mkdir -p build
  for dir in "${!job_name[@]}"; do
    mkdir -p "$dir"
    rm -f "$dir"/build.{status,pid}
  done
  rm -f build/lane-*.{pid,done}
  start_lanes 0 1
  trap stop_lanes EXIT
fi

phase "release build" build build all
phase "release suite" suite build
if ! $quick; then
  phase "the Debian package: install, start, remove" bash packaging/test_package.sh build
  phase "waiting for the Windows build" await build-windows
  start_lanes 2
  phase "the Windows build under Wine" bash tools/windows.sh --test
  phase "waiting for the web build" await build-web
  phase "waiting for the web page's tests" await build-web/test
  phase "waiting for the ASan and UBSan build" await build-asan
  phase "ASan and UBSan suite" suite build-asan
  phase "waiting for the TSan build" await build-tsan
  phase "waiting for the TSan suite" await build-tsan/suite
  trap - EXIT
fi

read_cpu
if ! $quick; then
  for dir in "${!job_name[@]}"; do
    cpu=$((cpu + $(cut -d' ' -f3 "$dir/build.status")))
  done
fi
note "all" "$(seconds_since "$started")" "$cpu"
echo "== time taken, and processor time"
printf '%s\n' "${summary[@]}"

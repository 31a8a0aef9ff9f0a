#!/usr/bin/env bash
# The tools' command lines: each takes at most one of its options, answers
# --help with its usage, and refuses anything else with the usage and status
# 2 before it installs or builds anything.
set -euo pipefail
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A tool that goes on past its command line meets these instead of the
# machine's installer and builders, says so and ends.
mkdir "$work/bin"
for program in apt-get dpkg-query sudo cmake ctest clang-format git; do
  printf '#!/bin/sh\necho "started %s"\nexit 1\n' "$program" >"$work/bin/$program"
  chmod +x "$work/bin/$program"
done
export PATH=$work/bin:$PATH

failed=0
# case: tool | arguments | expected status | the usage line
check() {
  local tool=$1 args=$2 expected=$3 usage=$4 status=0 why=""
  # shellcheck disable=SC2086  # the arguments' words
  bash "$tools/$tool" $args >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" -eq "$expected" ] || why="status $status, not $expected"
  if [ "$expected" -eq 0 ]; then
    [ "$(cat "$work/out")" = "$usage" ] || why="$why; standard output is not the usage alone"
  else
    [ ! -s "$work/out" ] || why="$why; wrote to standard output (did it start?)"
    [ "$(cat "$work/err")" = "$usage" ] || why="$why; standard error is not the usage alone"
  fi
  if [ -n "$why" ]; then
    echo "FAIL $tool $args: ${why#; }"
    sed 's/^/  out | /' "$work/out"
    sed 's/^/  err | /' "$work/err"
    failed=1
  else
    echo "ok   $tool $args"
  fi
}

while read -r tool usage; do
  check "$tool" "--help" 0 "$usage"
  check "$tool" "-h" 0 "$usage"
  check "$tool" "--no-such-option" 2 "$usage"
  check "$tool" "extra" 2 "$usage"
  check "$tool" "--help --help" 2 "$usage"
done <<'TOOLS'
test.sh     usage: bash tools/test.sh [--quick]
windows.sh  usage: bash tools/windows.sh [--test]
arm64.sh    usage: bash tools/arm64.sh [--test]
web.sh      usage: bash tools/web.sh [--serve | --test]
TOOLS
# Each option given twice is refused too.
check test.sh "--quick --quick" 2 "usage: bash tools/test.sh [--quick]"
check web.sh "--test --serve" 2 "usage: bash tools/web.sh [--serve | --test]"
exit $failed

#!/usr/bin/env bash
# tools/run.sh where there is no display: options reach the program as given;
# only a plain start becomes a recording to morvane.mp4 in the current folder.
set -euo pipefail
program=$1 script=$2
export MORVANE_PROGRAM=$program
unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failed=0
# case: arguments | expected status | a line the output must have | a text it must not have | file it makes
check() {
  local args=$1 expected=$2 must=$3 must_not=$4 makes=$5 status=0
  rm -f ./*.mp4 ./*.mkv
  bash "$script" $args >out.txt 2>&1 || status=$?
  local why=""
  [ "$status" -eq "$expected" ] || why="status $status, not $expected"
  [ -z "$must" ] || grep -qF -- "$must" out.txt || why="$why; no \"$must\""
  [ -z "$must_not" ] || ! grep -qF -- "$must_not" out.txt || why="$why; says \"$must_not\""
  [ -z "$makes" ] || [ -s "$makes" ] || why="$why; no $makes"
  [ "$makes" = morvane.mp4 ] || [ ! -e morvane.mp4 ] || why="$why; made morvane.mp4"
  if [ -n "$why" ]; then
    echo "FAIL run.sh $args: ${why#; }"; sed 's/^/  | /' out.txt; failed=1
  else
    echo "ok   run.sh $args"
  fi
}

check "--help"                         0 "--record FILE" "morvane.mp4 ("  ""
check "--version"                      0 "morvane 1."    "morvane.mp4"    ""
check "--version extra"                2 "extra"         "morvane.mp4"    ""
check "--record mine.mkv --until 0.2"  0 ""              "given twice"    mine.mkv
check "--record=mine.mp4 --until 0.2"  0 ""              "given twice"    mine.mp4
check "--until 0.2"                    0 "The show is recorded" ""        morvane.mp4
check "--no-such-option"               2 "no-such-option" "recorded"      ""
exit $failed

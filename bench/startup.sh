#!/usr/bin/env bash
# The real program's time from its start to its first frame on the screen
# and to its first sound, on a virtual X server of its own (with SDL's disk
# audio driver), over a few runs: bash bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v Xvfb >/dev/null; then
  echo "start-up not measured: no Xvfb (apt install xvfb)"
  exit 0
fi
. "$here/../tests/smoke/virtual_x.sh"
start_virtual_x 1280x960x24
trap stop_virtual_x EXIT
audio=$(mktemp)
"$build/bench/first_frame" "$build/morvane" "$audio" "$runs" 2>/dev/null
rm -f "$audio"

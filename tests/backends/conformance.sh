#!/usr/bin/env bash
# Runs the backends' conformance test (its program is the first argument)
# with a virtual X server of its own where Xvfb is installed, so that the
# SDL backend opens a real X window; without one, on SDL's dummy video.
set -euo pipefail
if command -v Xvfb >/dev/null; then
  . "$(dirname "$0")/../smoke/virtual_x.sh"
  start_virtual_x 640x480x24
  trap stop_virtual_x EXIT
else
  unset DISPLAY
fi
"$@"

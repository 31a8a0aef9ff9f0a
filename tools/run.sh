#!/usr/bin/env bash
# Builds morvane and starts the show.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing "${BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target morvane -j "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "morvane needs a display: no DISPLAY or WAYLAND_DISPLAY is set." >&2
  echo "Start it from a desktop session, or under a virtual one: xvfb-run -s '-screen 0 1280x960x24' build/morvane" >&2
  exit 1
fi
exec build/morvane

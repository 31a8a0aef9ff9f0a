#!/usr/bin/env bash
# Builds morvane and starts the show. Where there is no display, it records
# the show to morvane.mp4 in the current folder instead. Options are handed
# to the program (see: bash tools/run.sh --help).
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
if [ -n "${MORVANE_PROGRAM:-}" ]; then
  program=$MORVANE_PROGRAM  # built already (the tests use this)
else
  . tools/packages.sh
  install_missing "${BUILD_PACKAGES[@]}"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build --target morvane -j "$(nproc)"
  program=$PWD/build/morvane
fi
cd "$here"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  video=$here/morvane.mp4
  echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set): the show cannot be shown."
  echo "Recording it to $video instead, faster than it plays."
  "$program" --record "$video" "$@"
  echo "The show is recorded: $video ($(du -h "$video" | cut -f1))."
  echo "Watch it where there is a screen, with any video player (mpv $video, vlc, ffplay) or in a web browser."
  exit 0
fi
exec "$program" "$@"

#!/usr/bin/env bash
# Builds morvane and starts the show. Where there is no display and the
# options ask for no output of their own, it records the show to
# morvane.mp4 in the current folder instead. Options are handed to the
# program as given (see: bash tools/run.sh --help).
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
if [ -n "${MORVANE_PROGRAM:-}" ]; then
  program=$MORVANE_PROGRAM  # built already (the tests use this)
else
  . tools/packages.sh
  . tools/lib/install.sh
  install_missing "${BUILD_PACKAGES[@]}"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build --target morvane -j "$(nproc)"
  program=$PWD/build/morvane
fi
cd "$here"

# Options that say what to make (text, a recording, pictures, the show on
# the display without sound) go to the program unchanged, display or not.
for option in "$@"; do
  case "$option" in
    --help | --version | --record | --record=* | --shot | --shot=* | --silent) exec "$program" "$@" ;;
  esac
done
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

video=$here/morvane.mp4
echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set): the show cannot be shown."
echo "Recording it to $video instead, faster than it plays."
status=0
"$program" --record "$video" "$@" || status=$?
case $status in
  0) echo "The show is recorded: $video ($(du -h "$video" | cut -f1))." ;;
  130 | 143) echo "The recording was cut short; $video plays up to where it got." ;;
  *) exit $status ;;
esac
echo "Watch it where there is a screen, with any video player (mpv $video, vlc, ffplay) or in a web browser."
exit $status

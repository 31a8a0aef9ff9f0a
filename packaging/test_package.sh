#!/usr/bin/env bash
# Builds the Debian package from a build folder (the first argument), installs
# it on this machine, checks what it put where, starts the installed program
# under a virtual X server (its picture shows, Escape ends it), records half a
# second of the show with it, removes the package and checks that nothing of
# it is left.
# It changes the machine: it runs only as root, and only where morvane is not
# installed already (as on CI's fresh machine).
set -euo pipefail
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "package test skipped: installing the package needs root"
  exit 0
fi
if dpkg-query -W -f='${db:Status-Abbrev}' morvane 2>/dev/null | grep -q '^.i'; then
  echo "package test skipped: morvane is installed on this machine already"
  exit 0
fi

rm -f "$build"/morvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/morvane_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "$(basename "$deb"): Depends: $depends"
for library in libsdl2-2.0-0 libxmp4 libavformat59 libavcodec59 libavutil57; do
  [[ $depends == *"$library"* ]] || { echo "the package does not depend on $library"; exit 1; }
done

# What the package brings, and which of its folders exist before.
mapfile -t paths < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
new_paths=()
for p in "${paths[@]}"; do [ -e "$p" ] || new_paths+=("$p"); done

trap 'dpkg -r morvane >/dev/null 2>&1 || true' EXIT
dpkg -i "$deb"
for f in /usr/bin/morvane /usr/share/applications/morvane.desktop \
         /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64}/apps/morvane.png; do
  [ -f "$f" ] || { echo "not installed: $f"; exit 1; }
done
desktop-file-validate /usr/share/applications/morvane.desktop
[ "$(command -v morvane)" = /usr/bin/morvane ]
morvane --version

# The installed program: its window with its icon and its picture, Escape
# ends it with 0.
bash tests/smoke/smoke.sh /usr/bin/morvane /bin/false escape "$build/tests/wait_for_picture"
# And its recording, with FFmpeg's libraries as the package brought them.
work=$(mktemp -d)
(cd "$work" && morvane --record check.mp4 --until 0.5 2>/dev/null)
[ -s "$work/check.mp4" ] || { echo "the installed program recorded nothing"; exit 1; }
rm -rf "$work"

dpkg -r morvane
trap - EXIT
if dpkg-query -W -f='${db:Status-Abbrev}' morvane 2>/dev/null | grep -qv '^un'; then
  echo "the package is still known to dpkg after its removal"
  exit 1
fi
for p in "${new_paths[@]}"; do
  [ ! -e "$p" ] || { echo "left behind: $p"; exit 1; }
done
echo "package test passed: it installs, shows, records and leaves nothing behind"

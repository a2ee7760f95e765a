#!/bin/sh
# Builds listprobe.exe and runs it under Wine on an X server of its own (Xvfb),
# printing what a single-selection LISTBOX did with each gesture.
#   tools/wineprobe/listprobe.sh [OUT]   (default /tmp/quillora-wineprobe)
# Needs wine64, gcc-mingw-w64-x86-64 and xvfb.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp/quillora-wineprobe}
mkdir -p "$out"
x86_64-w64-mingw32-gcc -O1 -Wall -o "$out/listprobe.exe" "$here/listprobe.c"
export WINEPREFIX=/tmp/quillora-wineprefix WINEDEBUG=-all
exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb"' EXIT
while [ ! -s "$out/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$out/display")"
[ -d "$WINEPREFIX" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
(cd /tmp && /usr/lib/wine/wine64 "$out/listprobe.exe") </dev/null | tr -d '\r' | tee "$out/listprobe.out"

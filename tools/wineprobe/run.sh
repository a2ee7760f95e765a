#!/bin/sh
# Runs every line of queries.txt through Wine's FindFirstFileA (findprobe.exe) and
# Quillora's DirSearch (ourprobe) over the fixture tree, D: mapped to its d folder on
# both sides, and writes wine.out, ours.out and a diff of the two with each query's
# entries sorted (Quillora orders naturally, Wine as the host's readdir does).
#   tools/wineprobe/run.sh [CHECKOUT] [OUT]   (defaults: this checkout, /tmp/quillora-wineprobe)
# Needs wine64 and gcc-mingw-w64-x86-64 (apt-get install wine64 gcc-mingw-w64-x86-64).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
wt=${1:-$(cd "$here/../.." && pwd)}
out=${2:-/tmp/quillora-wineprobe}
mkdir -p "$out"
tree=/tmp/quillora-probe-tree
python3 "$here/maketree.py" "$tree" >/dev/null
x86_64-w64-mingw32-gcc -O1 -Wall -municode -o "$out/findprobe.exe" "$here/findprobe.c"
g++ -std=c++20 -O1 -Wall -I"$wt/platform" -o "$out/ourprobe" "$here/ourprobe.cpp" \
  "$wt"/platform/*.cpp $(pkg-config --cflags --libs icu-uc icu-i18n)
export WINEPREFIX=/tmp/quillora-wineprefix WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
ln -sfn "$tree/d" "$WINEPREFIX/dosdevices/d:"
export QUILLORA_DRIVES="D=$tree/d;Z=/"
: >"$out/wine.out"; : >"$out/ours.out"
grep -v '^#' "$here/queries.txt" | while read -r line; do
  # shellcheck disable=SC2086
  set -f; set -- $line; set +f
  (cd /tmp && /usr/lib/wine/wine64 "$out/findprobe.exe" "$@") </dev/null | tr -d '\r' >>"$out/wine.out"
  (cd /tmp && "$out/ourprobe" "$@") </dev/null >>"$out/ours.out"
done
# Sort each query's entries, keep the blocks in order.
sortblocks() { awk '/^== /{if (n) close(c); print; fflush(); c="sort"; n=1; next} {print | c} END{close(c)}' "$1"; }
# Quillora reports no error codes: only whether the first step failed.
sortblocks "$out/wine.out" | sed "s/^FAIL [0-9]*$/FAIL/" >"$out/wine.sorted"
sortblocks "$out/ours.out" >"$out/ours.sorted"
diff -u "$out/wine.sorted" "$out/ours.sorted" >"$out/diff.txt" || true
echo "wrote $out/wine.out, ours.out, diff.txt ($(grep -c '^[-+][^-+]' "$out/diff.txt" || true) lines differ)"

#!/bin/bash
# What cmake --install puts in place, installed into a prefix of its own whose path holds
# a space: the desktop entry is valid and names the installed program by its absolute
# path, so that a file manager offers it for JPEG files at once, with a PATH that does
# not hold it; the icon is there at every size desktops ask for.
#
#   install.sh CMAKE BUILD_DIR
# Exit status 77 (skipped) when the desktop's tools are missing; scripts/deps installs them.
set -euo pipefail
cmake=$1 build=$2
for tool in desktop-file-validate gio identify; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/deps installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
prefix="$work/a prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/quillora.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate finds fault with the entry"
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=\"$prefix/bin/quillora\" %f" ] || fail "the entry says $exec_line"
[ -x "$prefix/bin/quillora" ] || fail "no program at $prefix/bin/quillora"

for side in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${side}x${side}/apps/quillora.png"
  [ -f "$icon" ] || fail "no icon of $side pixels"
  size=$(identify -format '%wx%h' "$icon")
  [ "$size" = "${side}x${side}" ] || fail "the icon of $side pixels is $size"
done

# What a GLib file manager offers under "Open with", seeing the user's data folder only.
listed=$(env -i HOME="$work/home" PATH=/usr/bin:/bin XDG_DATA_HOME="$prefix/share" \
  XDG_DATA_DIRS="$work/none" gio mime image/jpeg)
grep -q 'quillora\.desktop' <<<"$listed" || fail "gio mime image/jpeg lists: $listed"
echo "PASS: the entry, the program and the icons, offered for image/jpeg at once"

#!/bin/bash
# The built program under a real X server and window manager, driven with xdotool
# as a user drives it: the path of a JPEG typed into the path box opens the viewer,
# space steps to the next file, and "Файл" > "Выход" ends the program with status 0.
#
#   e2e.sh QUILLORA QUILLORA_FIXTURES
# Exit status 77 (skipped) when the X tools are missing; scripts/deps installs them.
set -euo pipefail
program=$1 fixtures=$2

for tool in Xvfb openbox xdotool xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/deps installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
app="" wm="" x=""
cleanup() {
  for pid in $app $wm $x; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  echo "FAIL: $*"
  # What the screen showed, next to the test's other output.
  [ -n "${DISPLAY:-}" ] && command -v import >/dev/null &&
    import -window root "$PWD/e2e-failure.png" 2>/dev/null && echo "screen: $PWD/e2e-failure.png"
  for log in program openbox xvfb; do
    [ -s "$work/$log.log" ] && echo "--- $log output:" && cat "$work/$log.log"
  done
  exit 1
}

# Polls a command every 0.1 s for up to the given seconds, and never past 50 s of
# the whole run (CTest stops the test at 60).
poll() {
  local until=$((SECONDS + $1))
  shift
  [ "$until" -le 50 ] || until=50
  while [ "$SECONDS" -lt "$until" ]; do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
wait_until() {
  local what=$1
  shift
  poll 20 "$@" || fail "timed out waiting for $what"
}
window_named() { xdotool search --onlyvisible --name "$1" | head -1 | grep -q .; }
name_of() { xdotool getwindowname "$1"; }
name_is() { [ "$(name_of "$1")" = "$2" ]; }
is_active() { [ "$(xdotool getactivewindow)" = "$1" ]; }
ended() { ! kill -0 "$app" 2>/dev/null; }
windows_shown() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows_shown)" -gt "$1" ]; }

# An X server of its own. It picks a free display itself and names it (what
# xvfb-run -a does, without its race when several servers start at once).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
x=$!
wait_until "the X server" test -s "$work/display"
export DISPLAY=:$(cat "$work/display")

# A home of its own: nothing of the window manager's or of Qt's lands in the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$work/drive"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$fixtures" "$work/fixtures"
cp "$work/fixtures/one.jpg" "$work/fixtures/two.jpg" "$work/drive/"

openbox >"$work/openbox.log" 2>&1 &
wm=$!
wait_until "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

QUILLORA_DRIVES="D=$work/drive" QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
wait_until 'the window "Quillora"' window_named '^Quillora$'
main=$(xdotool search --onlyvisible --name '^Quillora$' | head -1)
xdotool windowactivate --sync "$main"
wait_until "the main window to be active" is_active "$main"

# The path box is the bottom row of the window, right of its label; it shows the
# current folder, which the typed path replaces.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 175 $((HEIGHT - 13)) click 1
xdotool key ctrl+a
xdotool type --delay 20 'D:\one.jpg'
xdotool key Return
wait_until 'the viewer titled "D:\one.jpg"' window_named '^D:\\one\.jpg$'
viewer=$(xdotool search --onlyvisible --name '^D:\\one\.jpg$' | head -1)

xdotool windowactivate --sync "$viewer"
wait_until "the viewer to be active" is_active "$viewer"
xdotool key space
wait_until 'the viewer to show "D:\two.jpg"' name_is "$viewer" 'D:\two.jpg'

# "Файл" > "Выход" with the mouse, as a user picks them: the menu bar's first item,
# then the first item of the menu it opens. (xdotool cannot type the Cyrillic
# accelerators reliably: keys missing from the keyboard map get lost.) A click
# that a busy program missed is tried again, at most four times.
leave_through_menu() {
  for _ in 1 2 3 4; do
    xdotool windowactivate --sync "$main"
    wait_until "the main window to be active again" is_active "$main"
    local shown
    shown=$(windows_shown)
    xdotool mousemove --window "$main" 15 10 click 1
    if poll 3 more_windows_than "$shown"; then
      xdotool mousemove --window "$main" 30 33 click 1
      poll 5 ended && return 0
      echo "note: the item was not picked; trying the menu again"
      xdotool key Escape
    else
      echo "note: the menu did not open; trying again"
    fi
  done
  fail 'the program did not end through "Файл" > "Выход"'
}
leave_through_menu
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS: opened D:\\one.jpg from the path box, stepped to D:\\two.jpg, left through the menu"

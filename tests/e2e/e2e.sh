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
  local w
  [ -n "$app" ] && for w in $(xdotool search --pid "$app" 2>/dev/null); do
    echo "window $w \"$(xdotool getwindowname "$w")\": $(xwininfo -id "$w" | grep -o 'IsUnMapped\|IsViewable\|IsUnviewable')"
  done
  # What the screen showed, next to the test's other output.
  [ -n "${DISPLAY:-}" ] && command -v import >/dev/null &&
    import -window root "$PWD/e2e-failure.png" 2>/dev/null && echo "screen: $PWD/e2e-failure.png"
  for log in program openbox xvfb; do
    [ -s "$work/$log.log" ] && echo "--- $log output:" && cat "$work/$log.log"
  done
  exit 1
}

# Waits take as long as the machine needs: a busy machine makes the run slower, never
# failed. What fails it is a wrong state: the program or the window manager ended, or a
# window of the program came up that is not of the kind awaited (a message box, say).
# Only a hang is cut short, after 280 s (CTest stops the test at 300), so that its
# screen and logs are shown.
hang=280
shown=""  # the program's visible windows that were awaited
leaving=false  # once the program is told to end, its end is no fault
kind_of() { xprop -id "$1" _NET_WM_WINDOW_TYPE | sed -n 's/.*= //p' | sed 's/_NET_WM_WINDOW_TYPE_//g'; }
# Fails on a wrong state. A new visible window of the program of the kind $2 (a regular
# expression) becomes $awaited; one of another kind fails the test.
check() {
  local what=$1 kind=${2:-} w k
  [ -z "$wm" ] || kill -0 "$wm" 2>/dev/null || fail "the window manager ended while waiting for $what"
  [ -n "$app" ] && ! $leaving || return 0
  ended && fail "the program ended while waiting for $what"
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    [[ " $shown " == *" $w "* ]] && continue
    k=$(kind_of "$w" 2>/dev/null) || continue  # gone again
    [ -n "$kind" ] && [[ $k =~ $kind ]] ||
      fail "while waiting for $what, a window \"$(xdotool getwindowname "$w")\" ($k) came up"
    shown+=" $w"
    awaited=$w
  done
}
# Waits until the command succeeds.
wait_until() {
  local what=$1
  shift
  until "$@" >/dev/null 2>&1; do
    check "$what"
    [ "$SECONDS" -lt "$hang" ] || fail "still waiting for $what after $SECONDS s"
    sleep 0.1
  done
}
# Waits for a new window of the program of the kind $2, sets $awaited to it, then waits
# until it is named $3 if given (a window can be titled after it is shown).
wait_for_window() {
  local what=$1 kind=$2 name=${3:-}
  awaited=""
  until check "$what" "$kind"; [ -n "$awaited" ]; do
    [ "$SECONDS" -lt "$hang" ] || fail "still waiting for $what after $SECONDS s"
    sleep 0.1
  done
  [ -z "$name" ] || wait_until "$what" name_is "$awaited" "$name"
}
name_is() { [ "$(xdotool getwindowname "$1")" = "$2" ]; }
is_active() { [ "$(xdotool getactivewindow)" = "$1" ]; }
ended() { ! kill -0 "$app" 2>/dev/null; }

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

# Ready once it runs its startup command: a window mapped while it still starts up
# (after it announced itself on the root window) can stay unmapped for good.
openbox --startup "touch $work/openbox.ready" >"$work/openbox.log" 2>&1 &
wm=$!
wait_until "the window manager" test -e "$work/openbox.ready"

QUILLORA_DRIVES="D=$work/drive" QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
wait_for_window 'the main window "Quillora"' '^NORMAL$' Quillora
main=$awaited
xdotool windowactivate --sync "$main"
wait_until "the main window to be active" is_active "$main"

# The path box is the bottom row of the window, right of its label; it shows the
# current folder, which the typed path replaces.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 175 $((HEIGHT - 13)) click 1
xdotool key ctrl+a
xdotool type --delay 20 'D:\one.jpg'
xdotool key Return
wait_for_window 'the viewer "D:\one.jpg"' '^NORMAL$' 'D:\one.jpg'
viewer=$awaited

xdotool windowactivate --sync "$viewer"
wait_until "the viewer to be active" is_active "$viewer"
xdotool key space
wait_until 'the viewer to show "D:\two.jpg"' name_is "$viewer" 'D:\two.jpg'

# "Файл" > "Выход" with the mouse, as a user picks them: the menu bar's first item,
# then the first item of the menu it opens. (xdotool cannot type the Cyrillic
# accelerators reliably: keys missing from the keyboard map get lost.)
xdotool windowactivate --sync "$main"
wait_until "the main window to be active again" is_active "$main"
xdotool mousemove --window "$main" 15 10 click 1
wait_for_window 'the menu "Файл"' MENU
xdotool mousemove --window "$main" 30 33 click 1
leaving=true
wait_until "the program to end" ended
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS: opened D:\\one.jpg from the path box, stepped to D:\\two.jpg, left through the menu"

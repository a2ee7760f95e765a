#!/bin/sh
# Starts quillora on an X server (Xvfb) and a D-Bus session of its own, with Qt's
# accessibility bridge on, and prints its AT-SPI tree as a screen reader sees it.
#   tools/atspidump/dump.sh BUILD DRIVE [FILE] [--menu ITEM]
# BUILD is a build folder, DRIVE the folder D: stands for, FILE a picture to start on.
# Needs xvfb, at-spi2-core and python3-pyatspi.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1 drive=$2
shift 2
file=
case ${1-} in --*|'') ;; *) file=$1; shift ;; esac
fifo=$(mktemp -d)/display
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb"; rm -r "$(dirname "$fifo")"' EXIT
read -r display <"$fifo"
export DISPLAY=":$display" QUILLORA_DRIVES="D=$drive" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# shellcheck disable=SC2016
dbus-run-session -- sh -c '"$1" $2 & q=$!; shift 2; /usr/bin/python3 "$0" "$@"; kill "$q"' \
  "$here/dump.py" "$build/main/quillora" "$file" "$@" 2>/dev/null

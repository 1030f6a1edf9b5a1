#!/usr/bin/env bash
# gui_xvfb.sh KORVANE_CLI: starts the GUI built beside korvane-cli under a private X server and
# checks that its main window "Korvane" is mapped at its full size. (Menus, headings and status
# panes are checked by the widget tests; the X server only sees the top-level window.)
# Exit code 77 (a skip for CTest) when the X server, xwininfo or the GUI is missing.
set -u
cli=${1:?path of korvane-cli}
gui="$(cd "$(dirname "$cli")" && pwd)/korvane"

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed"
    exit 77
fi
if ! command -v xwininfo >/dev/null 2>&1; then
    echo "SKIP: xwininfo (x11-utils) is not installed"
    exit 77
fi
if [ ! -x "$gui" ]; then
    echo "SKIP: $gui was not built"
    exit 77
fi

work=$(mktemp -d)
xvfb_pid=
gui_pid=
cleanup() {
    [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null && wait "$gui_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd lets the server pick a free display number and tell us which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
# The server has said its number; wait until it also answers before starting clients.
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
export QT_QPA_PLATFORM=xcb

"$gui" >"$work/gui.log" 2>&1 &
gui_pid=$!

info=
for _ in $(seq 150); do
    if ! kill -0 "$gui_pid" 2>/dev/null; then
        echo "FAIL: korvane exited early"; cat "$work/gui.log"; exit 1
    fi
    info=$(xwininfo -name Korvane 2>/dev/null) && echo "$info" | grep -q 'Map State: IsViewable' && break
    info=
    sleep 0.2
done
if [ -z "$info" ]; then
    echo "FAIL: no viewable window titled \"Korvane\" on $DISPLAY"
    xwininfo -root -tree 2>/dev/null | head -40
    cat "$work/gui.log"
    exit 1
fi

width=$(echo "$info" | awk '/^ *Width:/ {print $2}')
height=$(echo "$info" | awk '/^ *Height:/ {print $2}')
# The main dialog is 523x358 dialog units: far larger than any stray window.
if [ "${width:-0}" -lt 600 ] || [ "${height:-0}" -lt 400 ]; then
    echo "FAIL: window \"Korvane\" is only ${width}x${height}"; exit 1
fi
echo "OK: window \"Korvane\" ${width}x${height} on $DISPLAY"

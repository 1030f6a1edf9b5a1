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

# shellcheck source=xvfb.bash
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.bash"

work=$(mktemp -d)
gui_pid=
cleanup() {
    [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null && wait "$gui_pid" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work"

"$gui" >"$work/gui.log" 2>&1 &
gui_pid=$!

info=
retried=
for _ in $(seq 150); do
    if ! kill -0 "$gui_pid" 2>/dev/null; then
        # A connection refused once by a server that has just answered xdpyinfo has been seen on
        # busy machines; one more start tells that apart from a program that cannot start.
        if [ -z "$retried" ] && grep -q "could not connect to display" "$work/gui.log"; then
            retried=1
            echo "note: the first start could not connect to $DISPLAY; starting once more"
            sleep 0.5
            "$gui" >"$work/gui.log" 2>&1 &
            gui_pid=$!
            continue
        fi
        echo "FAIL: korvane exited early"; cat "$work/gui.log"
        echo "server still running: $(kill -0 "$xvfb_pid" 2>/dev/null && echo yes || echo no)"
        cat "$work/xvfb.log"
        exit 1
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

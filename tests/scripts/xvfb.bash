# Sourced by the tests that need a private X server (not a test itself: only *.sh are).
#   start_xvfb WORK  starts Xvfb, its display file and log in the folder WORK, and once it
#                    answers exports DISPLAY and QT_QPA_PLATFORM=xcb; on a failed start it says
#                    so and exits 1
#   stop_xvfb        ends it (for the caller's EXIT trap)
xvfb_pid=

start_xvfb() {
    local work=$1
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
    local answered=
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && answered=1 && break
        sleep 0.1
    done
    if [ -z "$answered" ]; then
        echo "FAIL: Xvfb on $DISPLAY does not answer"; cat "$work/xvfb.log"; exit 1
    fi
    export QT_QPA_PLATFORM=xcb
}

stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    fi
}

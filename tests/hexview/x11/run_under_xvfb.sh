#!/usr/bin/env bash
# run_under_xvfb.sh PROBE: runs the hex view's X11 clipboard test PROBE under a private X server.
# Exits 77 (skipped) when Xvfb or xclip is missing.
set -u
probe=${1:?path of the clipboard test}

for tool in Xvfb xclip xdpyinfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

source "$(dirname "$0")/../../scripts/xvfb.bash"
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb "$work"
"$probe"

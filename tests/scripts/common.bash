# Set-up shared by the korvane-cli script tests, sourced right after the
# script's opening comment (a .bash file, so that ctest does not run it as a
# test of its own). Takes the path of korvane-cli from the script's $1; gives
# $cli, a scratch folder $tmp removed on exit, and check(), which counts
# mismatches in $failures for the script to report at its end.
set -u
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

check() {  # check NAME EXPECTED ACTUAL
    if [[ "$2" != "$3" ]]; then
        echo "FAIL $1"
        echo "  expected: $(printf '%q' "$2")"
        echo "  actual:   $(printf '%q' "$3")"
        failures=$((failures + 1))
    fi
}

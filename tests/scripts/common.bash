# Set-up shared by the korvane-cli script tests, sourced right after the
# script's opening comment (a .bash file, so that ctest does not run it as a
# test of its own). Takes the path of korvane-cli from the script's $1; gives
# $cli, a scratch folder $tmp removed on exit, check(), which counts
# mismatches in $failures for the script to report at its end, and
# expect_exit() for the runs that must fail.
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

# expect_exit NAME CODE STDERR-SUBSTRING ARGS...: runs korvane-cli with
# $subcommand (when the script sets one) and ARGS, and checks the exit code
# and, unless the substring is empty, that standard error holds it.
expect_exit() {
    local name=$1 code=$2 needle=$3
    shift 3
    local err rc
    err=$("$cli" ${subcommand:+"$subcommand"} "$@" 2>&1 >/dev/null)
    rc=$?
    check "$name: exit code" "$code" "$rc"
    if [[ -n "$needle" && "$err" != *"$needle"* ]]; then
        echo "FAIL $name: stderr lacks '$needle': $err"
        failures=$((failures + 1))
    fi
}

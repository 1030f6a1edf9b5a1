#!/usr/bin/env bash
# tidy.sh BUILD [--all]: runs clang-tidy with the root .clang-tidy on the .cpp files of the
# modules and the two programs (their headers with them), with BUILD's compile_commands.json,
# one file per core. --all adds the tests and benchmarks (twice the time; they are built with
# -Werror all the same). The fuzz targets are built by clang alone and have no entry in BUILD.
# Fails on any finding of those checks (the compiler's own warnings are the build's, which makes
# them errors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
scope=${2:-}
jobs=${KORVANE_TIDY_JOBS:-$(nproc)}
cd "$root"
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json"; exit 1; }
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14) || {
    echo "run-clang-tidy is not installed (apt-get install clang-tidy)"
    exit 1
}
leave_out='^(fuzz|tests|bench)/'
[ "$scope" = --all ] && leave_out='^fuzz/'
mapfile -t files < <(git ls-files '*.cpp' | grep -Ev "$leave_out" | sed "s|^|$root/|")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Its exit status also counts the compiler warnings it was not asked about: the log decides.
"$tidy" -quiet -j "$jobs" -p "$build" "${files[@]}" >"$log" 2>&1 || true
pattern='(warning|error): .*\[(bugprone|performance)-'
findings=$(grep -cE "$pattern" "$log" || true)
if [ "$findings" -ne 0 ]; then
    grep -E "$pattern" -A3 "$log" | head -200
    echo "clang-tidy: $findings finding(s) in ${#files[@]} files"
    exit 1
fi
echo "clang-tidy: ${#files[@]} files, no findings"

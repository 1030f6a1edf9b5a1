#!/usr/bin/env bash
# bench-disasm-callgrind.sh [BUILD_DIR] [ELF32_FILE]
# Counts executed instructions per decoded instruction, under callgrind, for
# our listing loop and for Zydis decode+format over the same .text (one pass,
# no repetition). Repeatable to the unit, unlike timings on a shared machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
elf=${2:-}
bench="$root/$build/bench/bench_disasm"
[[ -x "$bench" ]] || { echo "no $bench (build the bench first)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

declare -A per_insn
for which in ours zydis; do
    case $which in
        ours) fn='*korvane_listing_pass*' ;;
        zydis) fn='*zydis_listing_pass*' ;;
    esac
    out=$(valgrind --tool=callgrind --callgrind-out-file="$tmp/$which.out" --toggle-collect="$fn" \
        "$bench" --count=$which $elf 2>"$tmp/$which.log")
    insns=$(sed -n 's/.*instructions \([0-9]*\).*/\1/p' <<<"$out")
    bytes=$(sed -n 's/^bytes \([0-9]*\).*/\1/p' <<<"$out")
    ir=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$tmp/$which.out")
    [[ -n "$insns" && -n "$ir" ]] || { cat "$tmp/$which.log" >&2; exit 1; }
    per_insn[$which]=$(awk -v ir="$ir" -v n="$insns" 'BEGIN { printf "%.1f", ir / n }')
    printf '%-6s %12s bytes %10s decoded instructions %14s executed  %8s per decoded instruction\n' \
        "$which" "$bytes" "$insns" "$ir" "${per_insn[$which]}"
done
awk -v a="${per_insn[ours]}" -v b="${per_insn[zydis]}" \
    'BEGIN { printf "zydis/ours = %.2f (above 1: ours executes fewer instructions per decoded instruction)\n", b / a }'

#!/usr/bin/env bash
# bench_cli_yara.sh [KORVANE-CLI] [DIR] [THREADS...]: `korvane-cli yara --threads N` beside
# `yara -r -N -p N` (the same libyara) with the same rules (scripts/yara-rules/*.yar) over the
# same folder, in the same run, output to /dev/null. Default folder: Debian's 64-bit Wine DLLs;
# default thread counts: 1, 2 and 4. Goal: not slower than yara at the same thread count (one
# compiled rule set shared by the threads, each thread's scanner reused for every file). The
# folder is read once first, so both read it from the page cache. Best of 5 runs each, the
# two programs taking turns.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/korvane-cli}
dir=${2:-/usr/lib/x86_64-linux-gnu/wine/x86_64-windows}
shift $(($# > 2 ? 2 : $#))
threads=("$@")
[[ ${#threads[@]} -gt 0 ]] || threads=(1 2 4)
command -v yara >/dev/null || { echo "bench_cli_yara: yara is not installed" >&2; exit 77; }
[[ -d $dir ]] || { echo "bench_cli_yara: no folder $dir" >&2; exit 77; }
rules=("$root"/scripts/yara-rules/*.yar)
rule_args=()
for r in "${rules[@]}"; do rule_args+=(--rules "$r"); done
files=$(find "$dir" -type f | wc -l)
bytes=$(du -sb "$dir" | cut -f1)
cat "$dir"/* >/dev/null 2>&1 || true

best_of() {  # command...: the best wall time of 5 runs in ns
    local best= start ns
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        ns=$(($(date +%s%N) - start))
        [[ -z $best || $ns -lt $best ]] && best=$ns
    done
    echo "$best"
}

echo "bench_cli_yara: $files files, $((bytes >> 20)) MiB in $dir; rules: ${rules[*]##*/}"
for n in "${threads[@]}"; do
    theirs=$(best_of yara -w -r -N -p "$n" "${rules[@]}" "$dir")
    ours=$(best_of "$cli" yara "${rule_args[@]}" --threads "$n" "$dir")
    awk -v n="$n" -v y="$theirs" -v k="$ours" -v b="$bytes" 'BEGIN {
        printf "threads %2d   yara %8.1f ms (%6.0f MiB/s)   korvane %8.1f ms (%6.0f MiB/s)   korvane/yara %.2f\n",
               n, y / 1e6, b / 1048576 / (y / 1e9), k / 1e6, b / 1048576 / (k / 1e9), k / y }'
done

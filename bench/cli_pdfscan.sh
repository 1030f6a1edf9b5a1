#!/usr/bin/env bash
# Files per second of `korvane-cli pdfscan` over the benchmark tree of 20,000 small PDF files
# (made by bench_pdfscan under /tmp/korvane-bench-pdf/tree), output to /dev/null, without and
# with --keywords: the whole command, walk, checks and formatting. Goal with --keywords: at
# least 20,000 files/s on two cores, so it runs under `taskset -c 0,1`. Best of five runs, the
# first run warming the cache. Last, `pdfcheck -0 --files-from - --keywords` fed by find on one
# core: one shard of a corpus split over cores or machines. The tree of small files with
# compressed streams and object streams that bench_pdf_decoded makes
# (/tmp/korvane-bench-pdf/decoded-tree) is measured the same way when given as TREE.
# Usage: bench/cli_pdfscan.sh path/to/korvane-cli [TREE]
set -eu
cli=$1
tree=${2:-/tmp/korvane-bench-pdf/tree}
[[ -d $tree ]] || { echo "no tree at $tree: run bench_pdfscan --benchmark_filter=ScanTree first" >&2; exit 1; }
files=$(find "$tree" -type f -iname '*.pdf' | wc -l)
"$cli" pdfscan "$tree" --keywords >/dev/null
for args in "" "--keywords" "--keywords --format json" "--keywords --decoded"; do
    best=
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        # shellcheck disable=SC2086
        taskset -c 0,1 "$cli" pdfscan "$tree" $args >/dev/null
        ns=$(($(date +%s%N) - start))
        [[ -z $best || $ns -lt $best ]] && best=$ns
    done
    awk -v what="${args:-(plain)}" -v files="$files" -v ns="$best" \
        'BEGIN { printf "pdfscan %-24s %6d files  %8.1f ms  %9.0f files/s\n", what, files, ns / 1e6, files * 1e9 / ns }'
done
best=
for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    find "$tree" -type f -iname '*.pdf' -print0 | taskset -c 0 "$cli" pdfcheck -0 --files-from - --keywords >/dev/null
    ns=$(($(date +%s%N) - start))
    [[ -z $best || $ns -lt $best ]] && best=$ns
done
awk -v files="$files" -v ns="$best" \
    'BEGIN { printf "pdfcheck -0 --files-from - --keywords, one core  %6d files  %8.1f ms  %9.0f files/s\n", files, ns / 1e6, files * 1e9 / ns }'

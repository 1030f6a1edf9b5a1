#!/usr/bin/env bash
# How `korvane-cli pdfscan` scales with its check threads, beside splitting the same files over
# `xargs -P` runs of `pdfcheck`: a tree of 20,000 small PDF files (made once under
# /tmp/korvane-bench-pdf/threads-tree, 100 folders of 200), output to /dev/null, the whole
# process pinned to CORES: a count N for cores 0 to N-1 (default 4: `taskset -c 0-3`), or a
# core list as taskset takes it ("2-3", "2,3", "0-1,4"). For pdfscan --threads 1, 2, 4
# and 8, then the default (the cores the process may use), and xargs -P 1, 2, 4 and 8: the
# median and the best of RUNS runs (default 5) after one warming run, and the speed-up over
# one thread. Goals: --threads 4 at least 3x --threads 1 on four cores; no count slower than 1.
# Usage: bench/cli_pdfscan_threads.sh path/to/korvane-cli [CORES] [RUNS]
set -eu
cli=$1
cores=${2:-4}
runs=${3:-5}
tree=/tmp/korvane-bench-pdf/threads-tree
if [[ ! -f $tree.done ]]; then
    rm -rf "$tree"
    python3 - "$tree" <<'EOF'
import os, random, sys
root = sys.argv[1]
rng = random.Random(11)
for d in range(100):
    folder = os.path.join(root, "folder%d" % d)
    os.makedirs(folder)
    for f in range(200):
        body = "%%PDF-1.%d\n" % (f % 8)
        size = 1024 + rng.randrange(8192)
        while len(body) < size:
            body += "1 0 obj << /Length 10 >> stream\nxxxxxxxxxx\nendstream endobj\n"
        if f % 50 == 0:
            body += "/JavaScript (x)"
        with open(os.path.join(folder, "doc%d.pdf" % f), "w") as out:
            out.write(body)
EOF
    touch "$tree.done"
fi
if [[ $cores =~ ^[0-9]+$ ]]; then
    pin="0-$((cores - 1))"
else
    pin=$cores
    cores=$(taskset -c "$pin" nproc)
fi
files=$(find "$tree" -type f -name '*.pdf' | wc -l)

# time_runs COMMAND...: prints "median best" in ms over $runs runs after a warming run.
time_runs() {
    "$@" >/dev/null
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f %.1f\n", t[int((NR + 1) / 2)] / 1000, t[1] / 1000 }'
}

report() {  # report LABEL MEDIAN BEST BASE
    awk -v what="$1" -v median="$2" -v best="$3" -v base="$4" -v files="$files" \
        'BEGIN { printf "%-28s median %8.1f ms  best %8.1f ms  %8.0f files/s  %5.2fx\n", what, median, best, files * 1000 / median, base / median }'
}

xargs_split() {  # xargs_split N: the file list in N shards, each checked by one pdfcheck
    local n=$1 per=$(((files + $1 - 1) / $1))
    find "$tree" -type f -name '*.pdf' -print0 | taskset -c "$pin" xargs -0 -P "$n" -n "$per" "$cli" pdfcheck
}

echo "pdfscan over $files files, $cores cores (taskset -c $pin), $runs runs each"
read -r base base_best < <(time_runs taskset -c "$pin" "$cli" pdfscan "$tree" --threads 1)
report "pdfscan --threads 1" "$base" "$base_best" "$base"
for n in 2 4 8; do
    read -r median best < <(time_runs taskset -c "$pin" "$cli" pdfscan "$tree" --threads "$n")
    report "pdfscan --threads $n" "$median" "$best" "$base"
done
read -r median best < <(time_runs taskset -c "$pin" "$cli" pdfscan "$tree")
report "pdfscan (default)" "$median" "$best" "$base"
for n in 1 2 4 8; do
    read -r median best < <(time_runs xargs_split "$n")
    report "xargs -P $n pdfcheck" "$median" "$best" "$base"
done

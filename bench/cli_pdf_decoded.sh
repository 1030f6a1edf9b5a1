#!/usr/bin/env bash
# `korvane-cli pdfcheck --keywords --decoded` on single large files: the wall time (best of
# three) and the peak resident memory (/usr/bin/time %M) of each.
#
# - Files dense with objects: N times "K 0 obj << >> endobj", at 300,000 and 3,000,000
#   objects. Goal: a small constant of memory per object beside the file's own bytes.
# - 1 GiB of objects and unfiltered streams of random bytes (the file bench_pdf_decoded makes,
#   /tmp/korvane-bench-pdf/raw-streams.pdf, when it is there). Goal: 1 GB/s of file.
# - 192 FlateDecode streams of 1 MiB of page-description text each (below the 256 MiB a file
#   may decode): GB/s of decoded bytes, to set beside zlib's own inflate of such streams in
#   bench_pdf_decoded (BM_ZlibInflateSameStreams).
# The goals are for two cores, and a large file uses both: from 64 MiB on the check reads the
# file on one thread while a second one maps the block's pages in ahead of the read and runs
# the raw passes behind it, and once a file's plain document passes 2 MiB its keyword pass runs
# on a thread of its own beside the decoders. Hence the default CORES of "2,3"; smaller files
# (the 20,000-file tree) keep to one thread each.
#
# Figures (2027-01-01, `taskset -c 2`, shared 15-core machine at load 9-12; before -> after the
# object reader's compaction, the file read straight into its block and the keyword pass fused
# with decoding; the results are byte for byte the same):
#   300,000 empty objects       0.26 s   247 MB  ->  0.08 s    63 MB  (~190 B an object)
#   3,000,000 empty objects     2.45 s  2.43 GB  ->  1.03 s   561 MB  (~160 B an object)
#   1 GiB raw streams           1.71 s  1.56 GB  ->  1.33 s  1.32 GB  (0.63 -> 0.81 GB/s)
#   192 FlateDecode streams     1.16 s   590 MB  ->  0.78 s    84 MB  (0.17 -> 0.26 GB/s decoded)
# Then (`taskset -c 2,3`, load 6-17, best and median of 7; one core before -> two threads after,
# the results byte for byte the same; a neighbour's benchmark shared core 3 now and then, which
# shows in the medians):
#   1 GiB raw streams           best 1.25 s, median 1.31 s -> best 0.97 s, median 1.00 s
#                               (0.82 -> 1.07 GB/s median; 1.32 GB peak either way)
#   192 FlateDecode streams     0.74 s / 0.75 s -> 0.65 s / 0.65 s  (82 -> 90 MB peak: the ring)
#   3,000,000 empty objects     1.08 s / 1.09 s -> 1.05 s / 1.11 s  (561 MB; no stream to
#                               decode, the object reader alone after the read)
# Usage: bench/cli_pdf_decoded.sh path/to/korvane-cli [CORES]   (CORES for taskset, default 2,3)
set -eu
cli=$(realpath "$1")
cores=${2:-2,3}
dir=/tmp/korvane-bench-pdf
mkdir -p "$dir"

make_empty_objects() {  # make_empty_objects PATH COUNT
    [[ -s $1 ]] && return
    python3 - "$1" "$2" <<'EOF'
import sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "w") as f:
    f.write("%PDF-1.4\n")
    for start in range(1, n + 1, 100000):
        f.write("".join("%d 0 obj\n<< >>\nendobj\n" % i for i in range(start, min(n, start + 99999) + 1)))
    f.write("trailer\n<< /Size %d >>\n%%%%EOF\n" % (n + 1))
EOF
}

make_raw_streams() {  # make_raw_streams PATH: 1 GiB, the recipe of bench_pdf_decoded's file
    [[ -s $1 ]] && return
    python3 - "$1" <<'EOF'
import os, sys
block, n = b"", 1
while len(block) < (1 << 20):
    body = os.urandom(3000)
    block += b"%d 0 obj\n<< /Type /XObject /Length 3000 >>\nstream\n" % n + body + b"\nendstream\nendobj\n"
    block += b"%d 0 obj\n<< /Type /Page /Info 12 0 R >>\nendobj\n" % (n + 100000)
    n += 1
block = block[: 1 << 20]
with open(sys.argv[1], "wb") as f:
    f.write(b"%PDF-1.7\n")
    left = (1 << 30) - 9
    while left > 0:
        f.write(block[:left])
        left -= min(left, len(block))
EOF
}

make_flate_streams() {  # make_flate_streams PATH: 192 FlateDecode streams of 1 MiB of text
    [[ -s $1 ]] && return
    python3 - "$1" <<'EOF'
import random, sys, zlib
rng = random.Random(9)
words = ["BT", "ET", "Tf", "Td", "Tj", "re", "f", "q", "Q", "cm", "/F1", "/Im0 Do", "(Hello)", "/JS", "0 0 1 rg"]
text = "".join("%d %d %s\n" % (rng.randrange(1000), rng.randrange(800), rng.choice(words)) for _ in range(90000))
text = text.encode()[: 1 << 20]
packed = zlib.compress(text, 6)
with open(sys.argv[1], "wb") as f:
    f.write(b"%PDF-1.7\n")
    for n in range(1, 193):
        f.write(b"%d 0 obj\n<< /Filter /FlateDecode /Length %d >>\nstream\n" % (n, len(packed)))
        f.write(packed + b"\nendstream\nendobj\n")
EOF
}

measure() {  # measure LABEL PATH BYTES: best time of three, peak memory, GB/s of BYTES
    local best= rss t
    "$cli" pdfcheck --keywords --decoded "$2" >/dev/null
    for _ in 1 2 3; do
        /usr/bin/time -f "%e %M" -o "$dir/time.txt" taskset -c "$cores" \
            "$cli" pdfcheck --keywords --decoded "$2" >/dev/null
        read -r t rss <"$dir/time.txt"
        if [[ -z $best ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
    done
    awk -v what="$1" -v t="$best" -v rss="$rss" -v bytes="$3" \
        'BEGIN { printf "%-26s %7.2f s  %8.0f MB peak  %6.2f GB/s\n", what, t, rss / 1024, bytes / t / 1e9 }'
}

make_empty_objects "$dir/empty-300k.pdf" 300000
make_empty_objects "$dir/empty-3m.pdf" 3000000
make_raw_streams "$dir/raw-streams.pdf"
make_flate_streams "$dir/flate-streams.pdf"
uptime
measure "300,000 empty objects" "$dir/empty-300k.pdf" "$(stat -c %s "$dir/empty-300k.pdf")"
measure "3,000,000 empty objects" "$dir/empty-3m.pdf" "$(stat -c %s "$dir/empty-3m.pdf")"
measure "1 GiB raw streams" "$dir/raw-streams.pdf" "$(stat -c %s "$dir/raw-streams.pdf")"
# In decoded bytes: 192 streams of 1 MiB.
measure "FlateDecode, 192 MiB decoded" "$dir/flate-streams.pdf" $((192 << 20))

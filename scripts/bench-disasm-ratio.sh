#!/usr/bin/env bash
# bench-disasm-ratio.sh [BUILD_DIR] [RUNS] [CPUS]
# Runs bench_disasm RUNS times (default 5) on CPUS (default 2,3) and prints,
# per mode, our decode+format and decode-alone time per instruction and
# Zydis's time divided by ours (above 1: ours is faster), each as the median
# and the spread (lowest-highest) of the runs, with the load before and after.
# Every ratio compares two benchmarks of the same run, so a machine whose load
# drifts between runs still gives comparable ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
runs=${2:-5}
cpus=${3:-2,3}
[[ $build == /* ]] || build="$root/$build"
bench="$build/bench/bench_disasm"
[[ -x "$bench" ]] || { echo "no $bench (build the bench first)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "load before: $(uptime)"
for ((i = 0; i < runs; ++i)); do
    taskset -c "$cpus" "$bench" --benchmark_filter='DecodeFormat|Decode_' --benchmark_min_time=0.5 \
        --benchmark_out="$tmp/run$i.json" --benchmark_out_format=json >/dev/null 2>&1
done
echo "load after:  $(uptime)"
python3 - "$tmp" "$runs" <<'EOF'
import json, statistics, sys
tmp, runs = sys.argv[1], int(sys.argv[2])
per_run = []
for i in range(runs):
    b = {x["name"]: x for x in json.load(open("%s/run%d.json" % (tmp, i)))["benchmarks"]}
    per_run.append(b)
def ns(x):  # CPU ns per instruction
    unit = {"ms": 1e6, "us": 1e3, "ns": 1}[x["time_unit"]]
    return x["cpu_time"] * unit / x["instructions"]
for mode in ("32", "64"):
    for what, ours, zydis in (("decode+format", "BM_DecodeFormat_Korvane", "BM_DecodeFormat_Zydis"),
                              ("decode alone", "BM_Decode_Korvane", "BM_Decode_Zydis")):
        o = [ns(b["%s/%s" % (ours, mode)]) for b in per_run]
        z = [ns(b["%s/%s" % (zydis, mode)]) for b in per_run]
        r = [zz / oo for oo, zz in zip(o, z)]
        print("%s-bit %-14s ours %5.1f ns/insn (%.1f-%.1f)  zydis %5.1f  zydis/ours %.2fx (%.2f-%.2f)"
              % (mode, what, statistics.median(o), min(o), max(o), statistics.median(z),
                 statistics.median(r), min(r), max(r)))
EOF

#!/usr/bin/env bash
# bench_cli_xor.sh [KORVANE-CLI]: the whole `korvane-cli xor --quiet` of a 1 GiB file (read,
# decode, write FILE_decode beside it and make it durable) beside `cp` of the same file, and
# beside `cp` followed by `sync` of the copy (the same durability the decode's write gives).
# Goal: the decode takes at most 2x cp. The file is made once under /tmp/korvane-bench-xor and
# is usually in the page cache, so the figures compare the work, not the disk. Best of 5 runs.
set -euo pipefail
cli=${1:-$(dirname "$0")/../build/korvane-cli}
dir=/tmp/korvane-bench-xor
file=$dir/big.bin
size=$((1 << 30))
mkdir -p "$dir"
if [[ ! -f $file || $(stat -c %s "$file") -ne $size ]]; then
    head -c $size /dev/urandom >"$file"
fi
cat "$file" >/dev/null  # into the page cache

best() {  # best NAME COMMAND...: the shortest wall time of five runs, in seconds
    local name=$1 t min=
    shift
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s.%N)
        "$@"
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc)
        if [[ -z $min ]] || (($(echo "$t < $min" | bc))); then min=$t; fi
    done
    printf '%-40s %6.3f s\n' "$name" "$min"
    eval "$name=\$min"
}
copy_and_sync() { cp "$file" "$dir/copy.bin" && sync "$dir/copy.bin"; }

best xor_byte "$cli" xor "$file" --method xor --operand C3 --quiet
best xor_dword "$cli" xor "$file" --method xor --width 4 --operand 11223344 --quiet
best xor_inc "$cli" xor "$file" --method inc --operand FE --quiet
best cp cp "$file" "$dir/copy.bin"
best cp_sync copy_and_sync
printf 'xor (byte) / cp: %.2f   xor (byte) / (cp + sync): %.2f\n' \
    "$(echo "$xor_byte / $cp" | bc -l)" "$(echo "$xor_byte / $cp_sync" | bc -l)"
rm -f "$dir/copy.bin" "$file"_decode

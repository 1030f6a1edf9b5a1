#!/usr/bin/env bash
# disasm-listing-check.sh record|check [BUILD_DIR] [STORE_DIR]
# Guards a change to the disassembler that must not change its output: lists
# the .text of Debian's x86-64 libc, libcrypto and libstdc++, of its i386
# libc, and 4 MiB of fixed pseudo-random bytes, each in 16-, 32- and 64-bit
# mode, with `korvane-cli disasm --fields` (every field of every entry).
#   record  keeps the listings in STORE_DIR (default /tmp/korvane-listings)
#   check   lists again and compares byte for byte with what was recorded;
#           exit 1 and the first differing lines when anything differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
action=${1:?record or check}
build=${2:-build}
store=${3:-/tmp/korvane-listings}
[[ $build == /* ]] || build="$root/$build"
cli="$build/cli/korvane-cli"
[[ -x "$cli" ]] || cli="$build/korvane-cli"
[[ -x "$cli" ]] || { echo "no korvane-cli under $build (build it first)" >&2; exit 1; }

inputs=/tmp/korvane-listing-inputs
mkdir -p "$inputs"
extract() {  # name elf
    [[ -s "$inputs/$1.text" ]] || objcopy -O binary --only-section=.text "$2" "$inputs/$1.text"
}
extract libc64 /usr/lib/x86_64-linux-gnu/libc.so.6
extract libcrypto /usr/lib/x86_64-linux-gnu/libcrypto.so.3
extract libstdcxx /usr/lib/x86_64-linux-gnu/libstdc++.so.6
extract libc32 /usr/lib/i386-linux-gnu/libc.so.6
[[ -s "$inputs/random.bin" ]] ||
    python3 -c 'import random,sys; r=random.Random(23); sys.stdout.buffer.write(bytes(r.getrandbits(8) for _ in range(4<<20)))' \
        >"$inputs/random.bin"

case $action in
record) out=$store; mkdir -p "$out" ;;
check) out=$(mktemp -d); trap 'rm -rf "$out"' EXIT ;;
*) echo "record or check" >&2; exit 2 ;;
esac

pids=()
for input in "$inputs"/libc64.text "$inputs"/libcrypto.text "$inputs"/libstdcxx.text \
    "$inputs"/libc32.text "$inputs"/random.bin; do
    for mode in 16 32 64; do
        name=$(basename "${input%.*}").$mode
        "$cli" disasm "$input" --mode "$mode" --fields >"$out/$name" &
        pids+=($!)
    done
done
for pid in "${pids[@]}"; do wait "$pid"; done

[[ $action == record ]] && { ls -s "$out"; exit 0; }
status=0
for f in "$out"/*; do
    name=$(basename "$f")
    if ! cmp -s "$f" "$store/$name"; then
        echo "DIFFERS: $name"
        diff "$store/$name" "$f" | head -10
        status=1
    fi
done
[[ $status == 0 ]] && echo "all $(ls "$out" | wc -l) listings byte-identical"
exit $status

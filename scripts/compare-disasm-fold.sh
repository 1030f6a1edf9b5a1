#!/usr/bin/env bash
# compare-disasm-fold.sh [--ref COMMIT] [BUILD_DIR] [oracle options] [FILE...]: every field of
# the listing's entries (text, remark, hex, sizes, end, address) against a reference: the
# decoder frame and opcode families of COMMIT (default: the last commit that still has them
# all), built beside this tree's table decoder. Inputs: generated opcode, ModRM, SIB and
# prefix sweeps, their cut-off forms, random listing walks, and the code of the i386
# libraries below (or the files given). Options: --mode 16|32|64, --files-only,
# --examples N, --golden FILE (writes the reference's entries for the golden fixture
# tests/disasm/golden_listing.txt and stops). Needs a built tree (its static libraries). Exit 1 on any difference.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
ref=da91594
if [ "${1:-}" = "--ref" ]; then ref=$2; shift 2; fi
build=$root/build
if [ $# -gt 0 ] && [ -d "$1" ]; then build=$1; shift; fi
args=() files=()
while [ $# -gt 0 ]; do
    case $1 in
    --mode|--examples|--golden) args+=("$1" "$2"); shift 2 ;;
    --*) args+=("$1"); shift ;;
    *) files+=("$1"); shift ;;
    esac
done
if [ ${#files[@]} -eq 0 ]; then
    for f in /usr/lib/i386-linux-gnu/libc.so.6 /usr/lib/i386-linux-gnu/libm.so.6 \
             /usr/lib/i386-linux-gnu/libstdc++.so.6 /usr/lib/i386-linux-gnu/libcrypto.so.3 \
             /usr/lib/i386-linux-gnu/wine/i386-windows/*.dll; do
        [ -e "$f" ] && files+=("$(readlink -f "$f")")
    done
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The reference's frame and families, with this tree's table decoder headers.
mkdir -p "$out/ref"
git -C "$root" archive "$ref" disasm | tar -x -C "$out/ref"
rm -f "$out/ref/disasm/x86_decode.cpp" "$out/ref/disasm/x86_format.cpp" "$out/ref/disasm/listing.cpp"
rm -rf "$out/ref/disasm/isa"
cp -r "$root/disasm/isa" "$root/disasm/x86_record.h" "$root/disasm/x86_decode.h" \
    "$root/disasm/x86_format.h" "$out/ref/disasm/"
mkdir -p "$out/ref/platform" && cp "$root/platform/hex_digits.h" "$out/ref/platform/"
cp "$root/scripts/compare-disasm-fold/reference_entry.h" "$out/ref/"
objs=()
for src in "$out"/ref/disasm/*.cpp "$root/scripts/compare-disasm-fold/reference_api.cpp"; do
    o=$out/$(basename "$src" .cpp).ref.o
    g++ -std=c++20 -O2 -Dkorvane=korvane_ref -I"$out/ref" -c "$src" -o "$o" &
    objs+=("$o")
done
wait
g++ -std=c++20 -O2 -I"$root" -I"$root/scripts/compare-disasm-fold" \
    "$root/scripts/compare-disasm-fold/oracle.cpp" "${objs[@]}" \
    "$build/libkorvane_disasm.a" "$build/libkorvane_platform.a" -o "$out/oracle"
"$out/oracle" "${args[@]}" "${files[@]}"

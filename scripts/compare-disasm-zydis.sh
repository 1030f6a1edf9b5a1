#!/usr/bin/env bash
# compare-disasm-zydis.sh [BUILD_DIR] [ELF...]: instruction boundaries and
# mnemonics of our listing against Zydis (libzydis-dev) on the .text of ELF
# files; by default Debian's i386 and x86-64 libraries listed below. Run twice:
# against Zydis as it is, and with Zydis's Knights Corner encodings (no x86-64
# instructions by the SDM) taken as undefined bytes.
# Needs a built tree (the disassembler's static libraries) and libzydis-dev.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    for f in /lib/i386-linux-gnu/libc.so.6 /lib/i386-linux-gnu/libm.so.6 \
             /lib/i386-linux-gnu/libstdc++.so.6 /usr/lib32/libc.so.6 \
             /lib/i386-linux-gnu/libcrypto.so.3 /lib/i386-linux-gnu/libssl.so.3 \
             /lib/i386-linux-gnu/libgmp.so.10 /lib/i386-linux-gnu/libxml2.so.2 \
             /lib/i386-linux-gnu/libz.so.1 /lib/i386-linux-gnu/libgcc_s.so.1 \
             /lib/x86_64-linux-gnu/libc.so.6 /lib/x86_64-linux-gnu/libm.so.6 \
             /lib/x86_64-linux-gnu/libcrypto.so.3 /lib/x86_64-linux-gnu/libssl.so.3 \
             /lib/x86_64-linux-gnu/libstdc++.so.6 /lib/x86_64-linux-gnu/libasan.so.8 \
             /lib/x86_64-linux-gnu/libgmp.so.10 /lib/x86_64-linux-gnu/libsqlite3.so.0 \
             /lib/x86_64-linux-gnu/libz.so.1; do
        [ -e "$f" ] && files+=("$(readlink -f "$f")")
    done
fi
files=($(printf '%s\n' "${files[@]}" | sort -u))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O2 -I"$root" "$root/scripts/compare-disasm-zydis/compare.cpp" \
    "$build/libkorvane_disasm.a" "$build/libkorvane_platform.a" -lZydis -o "$out/compare"
"$out/compare" "${files[@]}"
echo
"$out/compare" --no-knc "${files[@]}"

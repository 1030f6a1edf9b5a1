#!/usr/bin/env bash
# Peak resident memory of each reading command at three input sizes: 1 MiB, 256 MiB and 4 GiB,
# from sparse files (no disk used for the inputs), output to /dev/null. Goal: below 64 MiB for
# every command at every size, where `cat` stays at a few MiB. Prints one line per command and
# size: the peak resident memory (/usr/bin/time %M), the wall time and the exit code. Each input
# begins with a PDF head, an "MZ" and an x86 instruction and is zeros after; the PE input is a
# minimal 32-bit image whose code (SizeOfCode from the entry point) is the whole file up to
# 256 MiB, so that the listing of the 4 GiB file stays some seconds long, and beside it the same
# image with 64 KiB of code and the rest of the file an overlay. (pe's own reading of the image,
# apart from the listing, is the PE reader's: it counts in its figure.)
# Inputs of 2 GiB and more are outside what some commands take (pdfcheck and pdfscan: 2^31
# bytes, a signed 32-bit length; disasm: 4 GiB, a listing's 32-bit addresses); those refuse
# them before reading, which the exit code shows.
# Usage: bench/cli_peak_memory.sh path/to/korvane-cli [SIZES_IN_MIB...]
set -u
cli=$(realpath "$1")
shift
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1 256 4096)
tmp=$(mktemp -d /tmp/korvane-peak-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

make_input() {  # make_input PATH MIB
    truncate -s 0 "$1"
    printf '%%PDF-1.4\nMZ\x55\x8B\xEC' >"$1"
    truncate -s "$(($2 * 1024 * 1024))" "$1"
}

make_pe() {  # make_pe PATH MIB [CODE]: a 32-bit PE whose code starts at file position 0x200
    python3 - "$1" "$2" "${3:-0}" <<'EOF'
import struct, sys
path, mib, code = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
size = mib * 1024 * 1024
code = code or min(size, 256 * 1024 * 1024) - 0x200
head = bytearray(0x200)
head[0:2] = b"MZ"
struct.pack_into("<I", head, 0x3C, 0x80)
head[0x80:0x84] = b"PE\0\0"
struct.pack_into("<HHIIIHH", head, 0x84, 0x14C, 1, 0, 0, 0, 224, 0x102)
opt = 0x98
struct.pack_into("<HBBIII", head, opt, 0x10B, 1, 0, code, 0, 0)
struct.pack_into("<I", head, opt + 16, 0x1000)         # AddressOfEntryPoint: .text's first byte
struct.pack_into("<I", head, opt + 28, 0x400000)       # ImageBase
struct.pack_into("<II", head, opt + 32, 0x1000, 0x200)  # alignments
struct.pack_into("<I", head, opt + 56, 0x1000 + code)   # SizeOfImage
struct.pack_into("<I", head, opt + 60, 0x200)           # SizeOfHeaders
struct.pack_into("<I", head, opt + 92, 16)              # NumberOfRvaAndSizes
sec = opt + 224
head[sec:sec + 8] = b".text\0\0\0"
struct.pack_into("<IIII", head, sec + 8, code, 0x1000, code, 0x200)
with open(path, "wb") as f:
    f.write(head)
    f.truncate(size)
EOF
}

measure() {  # measure LABEL COMMAND...
    local what=$1 start end rc
    shift
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$tmp/rss" "$@" >/dev/null 2>"$tmp/err"
    rc=$?
    end=$(date +%s%N)
    [[ $rc -eq 0 ]] || head -c 300 "$tmp/err" | sed 's/^/    /' >&2
    awk -v what="$what" -v kib="$(tail -n1 "$tmp/rss")" -v ns=$((end - start)) -v rc="$rc" \
        'BEGIN { printf "  %-34s peak %8.1f MiB  %8.2f s  exit %d\n", what, kib / 1024, ns / 1e9, rc }'
}

for mib in "${sizes[@]}"; do
    in=$tmp/in.bin
    make_input "$in" "$mib"
    mkdir -p "$tmp/dir" && rm -f "$tmp/dir/"* && ln -s "$in" "$tmp/dir/in.pdf"
    make_pe "$tmp/pe.exe" "$mib"
    make_pe "$tmp/overlay.exe" "$mib" 65536
    echo "input of $mib MiB"
    measure "cat" cat "$in"
    measure "pdfcheck" "$cli" pdfcheck "$in"
    measure "pdfcheck --keywords" "$cli" pdfcheck --keywords "$in"
    measure "pdfscan --keywords" "$cli" pdfscan --keywords "$tmp/dir"
    measure "xor --output /dev/null --quiet" "$cli" xor "$in" --method xor --operand C3 --output /dev/null --quiet
    measure "xor --output - (a pipe in)" sh -c "cat '$in' | '$cli' xor - --method inc --operand 01 --output -"
    measure "xorsearch --text \"This program\"" "$cli" xorsearch "$in" --text "This program"
    measure "find --hex \"4D 5A ?? 00\"" "$cli" find "$in" --hex "4D 5A ?? 00"
    measure "disasm" "$cli" disasm "$in"
    measure "disasm - (a pipe in)" sh -c "cat '$in' | '$cli' disasm -"
    measure "carray" "$cli" carray "$in"
    measure "pe --listing" "$cli" pe "$tmp/pe.exe" --listing
    measure "pe --listing (short code, overlay)" "$cli" pe "$tmp/overlay.exe" --listing
    rm -f "$in" "$tmp/pe.exe" "$tmp/overlay.exe"
done

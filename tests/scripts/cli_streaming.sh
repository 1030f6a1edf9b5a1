#!/usr/bin/env bash
# The reading commands hold one block, not their input: each runs over a 512 MiB sparse file (no
# disk used; pe --listing over 4 GiB ones) and over pipes with its address space limited to
# 64 MiB, far below the input (a sanitizer build reserves terabytes of address space, so there
# the peak resident size is held against a bound instead: 128 MiB, as its shadow memory alone
# takes some 55 MiB). Patterns, instructions and PDF markers placed across the readers' block
# borders give what they give anywhere else; a pipe's listing starts before the pipe ends, and
# `| head -1` needs no more than its line.
source "$(dirname "$0")/common.bash"

command -v prlimit >/dev/null || { echo "prlimit (util-linux) is missing"; exit 77; }
limit_kib=$((64 * 1024))
sanitized=0
if ldd "$cli" 2>/dev/null | grep -q 'libasan\|libtsan'; then
    sanitized=1
    limit_kib=$((128 * 1024))
fi

# bounded NAME EXPECTED-EXIT COMMAND...: runs the command under the limit; checks its exit code
# and, under a sanitizer, its peak resident memory.
bounded() {
    local name=$1 code=$2 rc
    shift 2
    if [[ $sanitized == 1 ]]; then
        /usr/bin/time -f %M -o "$tmp/rss" "$@" >"$tmp/out" 2>"$tmp/err"
        rc=$?
        check "$name: peak memory below the bound" 1 $(($(tail -n1 "$tmp/rss") < limit_kib))
    else
        prlimit --as=$((limit_kib * 1024)) "$@" >"$tmp/out" 2>"$tmp/err"
        rc=$?
    fi
    check "$name: exit code" "$code" "$rc"
    [[ $rc == "$code" ]] || head -c 300 "$tmp/err"
}

big=$tmp/big.bin
truncate -s $((512 * 1024 * 1024)) "$big"
# Markers across the 1 MiB block border and the PDF check's 256 KiB one, and at the very end.
printf '%%PDF-1.4\n' | dd of="$big" conv=notrunc status=none
printf 'MZ\x90\x00' | dd of="$big" bs=1 seek=$((1048576 - 2)) conv=notrunc status=none
printf 'JavaScript' | dd of="$big" bs=1 seek=$((262144 - 4)) conv=notrunc status=none
printf ' 1 0 obj' | dd of="$big" bs=1 seek=$((524288 - 3)) conv=notrunc status=none
printf 'This program' | dd of="$big" bs=1 seek=$((3 * 1048576 - 6)) conv=notrunc status=none
printf 'MZ\x90\x00' | dd of="$big" bs=1 seek=$((512 * 1024 * 1024 - 4)) conv=notrunc status=none

bounded "find" 0 "$cli" find "$big" --hex "4D 5A ?? 00"
check "find across the block border and at the end" "000FFFFE
1FFFFFFC" "$(cat "$tmp/out")"
bounded "xorsearch" 0 "$cli" xorsearch "$big" --text "This program" --method xor --width 1 --include-plain
check "xorsearch across the block border" 1 "$(grep -c '^002FFFFA' "$tmp/out")"
bounded "pdfcheck" 0 "$cli" pdfcheck --keywords "$big"
check "pdfcheck across the block borders" "$big	PDF-1.4	0	0	0	0x3fffc	可疑文件" "$(cut -f1-7 "$tmp/out")"
mkdir "$tmp/dir" && ln -s "$big" "$tmp/dir/big.pdf"
# The decoded table holds the whole file: under the limit it cannot, and says so instead of
# leaving its cells empty as for a file without "%PDF" (a sanitizer build runs unlimited).
if [[ $sanitized == 0 ]]; then
    bounded "pdfcheck --decoded over the limit" 1 "$cli" pdfcheck --keywords --decoded "$big"
    check "pdfcheck --decoded over the limit: said so" 1 "$(grep -c 'decoded table was not counted' "$tmp/err")"
fi
bounded "pdfscan" 0 "$cli" pdfscan "$tmp/dir"
if [[ $sanitized == 0 ]]; then
    bounded "pdfscan --decoded over the limit" 1 "$cli" pdfscan --keywords --decoded "$tmp/dir"
    check "pdfscan --decoded over the limit: said so" 1 "$(grep -c 'big.pdf: the decoded table was not counted' "$tmp/err")"
fi
check "pdfscan row" "可疑文件" "$(tail -n1 "$tmp/out" | cut -f7)"
bounded "xor" 0 "$cli" xor "$big" --method xor --operand 00 --output "$tmp/copy.bin" --quiet
check "xor wrote every byte" "$(cksum <"$big")" "$(cksum <"$tmp/copy.bin")"
rm -f "$tmp/copy.bin"
bounded "carray" 0 sh -c "'$cli' carray '$big' | tail -c 22"
check "carray ends with the file's last bytes" "0x4D,0x5A,0x90,0x00
}" "$(cat "$tmp/out")"

# pe --listing reads a file's headers and then its code block by block. make_pe PATH SIZE BITS
# E_LFANEW SIZE_OF_CODE RANDOM: a PE32 (BITS 32) or PE32+ (64) whose one section and entry point
# start at file position 0x200, with RANDOM seeded random bytes there and its NT headers at
# E_LFANEW, sparse up to SIZE.
make_pe() {
    python3 - "$@" <<'EOF'
import random, struct, sys
path = sys.argv[1]
size, bits, lfanew, code, rand = (int(a, 0) for a in sys.argv[2:7])
wide = bits == 64
opt_size = 240 if wide else 224
nt = bytearray(24 + opt_size + 40)
nt[0:4] = b"PE\0\0"
struct.pack_into("<HHIIIHH", nt, 4, 0x8664 if wide else 0x14C, 1, 0, 0, 0, opt_size, 0x102)
o = 24
struct.pack_into("<HBBI", nt, o, 0x20B if wide else 0x10B, 1, 0, code)
struct.pack_into("<I", nt, o + 16, 0x1000)  # AddressOfEntryPoint
if wide:
    struct.pack_into("<Q", nt, o + 24, 0x140000000)  # ImageBase
else:
    struct.pack_into("<I", nt, o + 28, 0x400000)
struct.pack_into("<II", nt, o + 32, 0x1000, 0x200)  # SectionAlignment, FileAlignment
struct.pack_into("<I", nt, o + 56, min(0x1000 + code, 0xFFFFFFFF))  # SizeOfImage
struct.pack_into("<I", nt, o + 60, 0x200)  # SizeOfHeaders
struct.pack_into("<I", nt, o + (108 if wide else 92), 16)  # NumberOfRvaAndSizes
s = o + opt_size
nt[s:s + 8] = b".text\0\0\0"
struct.pack_into("<IIII", nt, s + 8, code, 0x1000, code, 0x200)
with open(path, "wb") as f:
    f.write(b"MZ" + b"\0" * 0x3A + struct.pack("<I", lfanew))
    f.seek(0x200)
    f.write(random.Random(5).randbytes(rand))
    f.seek(lfanew)
    f.write(nt)
    f.truncate(size)
EOF
}
# The streamed listing equals the one made from the whole image (standard input is read whole),
# instructions across the 1 MiB block border included, for 32 and 64-bit code.
code=$((1536 * 1024))
for bits in 32 64; do
    make_pe "$tmp/code$bits.exe" $((code + 0x200)) $bits 0x80 $code $code
    check "pe --listing ($bits-bit): file and whole image agree" "$(cat "$tmp/code$bits.exe" | "$cli" pe - --listing | cksum)" \
        "$("$cli" pe "$tmp/code$bits.exe" --listing | cksum)"
done
rm -f "$tmp"/code*.exe
# 4 GiB sparse images: a short code section before a long overlay; and NT headers at 3 GiB with
# a SizeOfCode of 4 GiB, whose listing ends where the reader of the pipe stops.
make_pe "$tmp/overlay.exe" $((4 * 1024 * 1024 * 1024)) 64 0x80 65536 65536
bounded "pe --listing of a 4 GiB PE32+ with a short code section" 0 sh -c "'$cli' pe '$tmp/overlay.exe' --listing | tail -n1"
check "pe --listing of a short code section: its last line" "140010FFF:                4B   	???" "$(cat "$tmp/out")"
make_pe "$tmp/far.exe" $((4 * 1024 * 1024 * 1024)) 32 0xC0000000 0xFFFFFFFF 65536
bounded "pe --listing of 4 GiB of code, the headers at 3 GiB" 0 sh -c "'$cli' pe '$tmp/far.exe' --listing | head -n2"
check "pe --listing of 4 GiB of code: its first lines" "00401000:                45   	INC EBP
00401001:              7C76   	JL 00401079" "$(cat "$tmp/out")"
rm -f "$tmp/overlay.exe" "$tmp/far.exe"

# Pipes: the listing of a stream is bounded too, and starts at once.
bounded "disasm of a 16 MiB pipe" 0 sh -c "head -c $((16 * 1024 * 1024)) /dev/zero | '$cli' disasm - | tail -n1"
check "disasm of a pipe: its last line" "01400FFE:          0000   	ADD BYTE PTR DS:[EAX],AL" "$(cat "$tmp/out")"
out=$(timeout 20 "$cli" disasm /dev/zero | head -n1)
check "disasm /dev/zero | head -1" "00401000:          0000   	ADD BYTE PTR DS:[EAX],AL" "$out"
bounded "xor of a pipe to a pipe" 0 sh -c "head -c $((64 * 1024 * 1024)) /dev/zero | '$cli' xor - --method inc --operand 00 --output - | cksum"
# The rising key over zeros: 00 01 ... FF, again and again.
check "xor of a pipe" "$(python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 262144)' | cksum)" "$(cat "$tmp/out")"
bounded "find in a pipe" 0 sh -c "cat '$big' | '$cli' find - --hex '4D 5A ?? 00'"
check "find in a pipe" "000FFFFE
1FFFFFFC" "$(cat "$tmp/out")"

# find prints a stream's matches as they arrive: its writer is still open when the line is read.
out=$( (printf 'hello'; head -c 100000 /dev/zero; sleep 3) | (timeout 2 "$cli" find - --text hello | head -n1) )
check "find of a pipe that stays open: its match at once" "00000000" "$out"
out=$( (printf 'hello'; head -c 100000 /dev/zero; sleep 3) | (timeout 2 "$cli" xorsearch - --text hello --include-plain | head -n1 | cut -f1-4) )
check "xorsearch of a pipe that stays open: its row at once" "00000000	xor	1	00" "$out"

# xor decodes a pipe to standard output as it arrives (nothing to save, so nothing copied aside),
# and wherever the pipe's pieces end the bytes are those of the file decoded whole.
out=$( (printf 'hello'; sleep 3) | (timeout 2 "$cli" xor - --method xor --operand 00 --output - | head -c5) )
check "xor of a pipe that stays open: its bytes at once" "hello" "$out"
head -c 200003 /dev/urandom >"$tmp/odd.bin"
for method in "--method xor --width 4 --operand 11223344" "--method xor --width 2 --operand A1B2" "--method inc --operand 7F" "--method dec --operand 03"; do
    # shellcheck disable=SC2086
    check "xor $method: pipe in odd pieces and file agree" "$("$cli" xor "$tmp/odd.bin" $method --output - | cksum)" \
        "$(python3 -c '
import sys, time
data = open(sys.argv[1], "rb").read()
at, n = 0, 1
while at < len(data):
    sys.stdout.buffer.write(data[at:at + n]); sys.stdout.buffer.flush()
    at += n; n = n * 7 % 9973 + 1
    if n % 5 == 0: time.sleep(0.0005)
' "$tmp/odd.bin" | "$cli" xor - $method --output - | cksum)"
done

# A FIFO named as disasm's input is read as its writer writes, even when the writer comes later.
mkfifo "$tmp/fifo"
(sleep 0.3; printf '\xC3' >"$tmp/fifo") &
check "disasm of a FIFO whose writer comes later" "00401000:            C3   	RETPop IP" "$(timeout 10 "$cli" disasm "$tmp/fifo")"
wait

# A file and a pipe give the same listing wherever their blocks end (a pipe's are 64 KiB at
# most, a file's 1 MiB), instructions across the borders included.
head -c $((3 * 1024 * 1024 + 5)) /dev/urandom >"$tmp/code.bin"
for mode in 16 32 64; do
    check "disasm --mode $mode: file and pipe agree" "$("$cli" disasm --mode $mode "$tmp/code.bin" | cksum)" \
        "$(cat "$tmp/code.bin" | "$cli" disasm --mode $mode - | cksum)"
done
head -c 300 "$tmp/code.bin" >"$tmp/short.bin"
check "disasm --mode 64: a file lists as its bytes given with --hex" \
    "$("$cli" disasm --mode 64 --hex "$(od -An -tx1 -v "$tmp/short.bin" | tr -d ' \n')")" "$("$cli" disasm --mode 64 "$tmp/short.bin")"
check "xorsearch: file and pipe agree" "$("$cli" xorsearch "$tmp/code.bin" --hex "00 00" --method inc --limit 100000 | cksum)" \
    "$(cat "$tmp/code.bin" | "$cli" xorsearch - --hex "00 00" --method inc --limit 100000 | cksum)"
check "carray: file and pipe agree" "$("$cli" carray "$tmp/code.bin" | cksum)" "$(cat "$tmp/code.bin" | "$cli" carray - | cksum)"

# No reader maps its input: a file truncated while it is read ends the read with exit 1 and
# says so (no SIGBUS, and no output passed off as the whole file's).
for command in "find --hex 4D5A" "strings" "entropy" "xorsearch --text hello" "disasm" "carray" "xor --method inc --operand 01 --output -"; do
    truncate -s $((2 * 1024 * 1024 * 1024)) "$tmp/shrink.bin"
    # shellcheck disable=SC2086
    (set -- $command; "$cli" "$1" "$tmp/shrink.bin" "${@:2}" >/dev/null 2>"$tmp/shrink.err"; echo $? >"$tmp/rc") &
    sleep 0.3
    truncate -s 4096 "$tmp/shrink.bin"
    wait
    check "$command over a shrinking file: exit 1" 1 "$(cat "$tmp/rc")"
    check "$command over a shrinking file: said so" 1 "$(grep -c 'became shorter while it was read' "$tmp/shrink.err")"
done

# strings and entropy write what a pipe's first piece holds while the pipe stays open.
out=$( (printf 'hello world\n'; sleep 3) | (timeout 2 "$cli" strings - | head -n1) )
check "strings of a pipe that stays open: its run at once" "00000000 ascii hello world" "$out"
out=$( (head -c 1024 /dev/zero; sleep 3) | (timeout 2 "$cli" entropy - | head -n1) )
check "entropy of a pipe that stays open: its block at once" "00000000 0.000000" "$out"

[[ $failures == 0 ]] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"

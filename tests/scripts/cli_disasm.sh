#!/usr/bin/env bash
# korvane-cli disasm: listings from hex and from a file, the line styles, the
# byte range, and the exit codes of bad input (1) and bad usage (2).
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

subcommand=disasm  # what expect_exit runs

tab=$'\t'

# Shellcode lines, "\n" endings, final newline; the same bytes from a file.
out=$("$cli" disasm --hex "55 66 40 F3 A5 C3"; echo "rc=$?")
check "hex listing" "00401000:            55   ${tab}PUSH EBP
00401001:         66:40   ${tab}INC AX
00401003:         F3:A5   ${tab}REP MOVSDword ptr ES:[edi], Dword ptr DS:[esi]
00401005:            C3   ${tab}RETPop IP
rc=0" "$out"
printf '\x55\x66\x40\xF3\xA5\xC3' >"$tmp/code.bin"
check "file listing equals hex listing" "$("$cli" disasm --hex 556640F3A5C3 | od -c)" "$("$cli" disasm "$tmp/code.bin" | od -c)"
check "final newline" "0a" "$("$cli" disasm --hex C3 | tail -c 1 | od -An -tx1 | tr -d ' ')"

# --crlf, --pe, --fields.
check "crlf" "$(printf '00401000:            C3   \tRETPop IP\r\n' | od -c)" "$("$cli" disasm --hex C3 --crlf | od -c)"
check "pe" "00401000:  9A 11223344 5566   ${tab}CALL 6655:44332211Far call" "$("$cli" disasm --pe --hex "9A 11 22 33 44 55 66")"
check "fields" "00401000${tab}66:40${tab}inc ax${tab}${tab}1${tab}1
00401002${tab}F3:${tab}${tab}Prefix REP:${tab}1${tab}0
00401003${tab}90${tab}nop${tab}${tab}1${tab}0" "$("$cli" disasm --fields --hex "66 40 F3 90")"

# --mode: 64-bit code (a RIP-relative operand shows its target), 16-bit code, 32 the default.
check "mode 64" "00401000:  48:8B0510000000   ${tab}MOV RAX,QWORD PTR DS:[00401017]" "$("$cli" disasm --mode 64 --hex "48 8B 05 10 00 00 00")"
check "mode 16" "00401000:       B8 3412   ${tab}MOV AX,1234" "$("$cli" disasm --mode 16 --hex "B8 34 12")"
check "mode 32" "$("$cli" disasm --hex "48 8B 05 10 00 00 00")" "$("$cli" disasm --mode 32 --hex "48 8B 05 10 00 00 00")"

# --start/--count: the range is listed from 00401000 and cut off at its end.
check "range" "00401000:            C3   ${tab}RETPop IP
00401001:        E81000   ${tab}???" "$("$cli" disasm --hex "90 C3 E8 10 00 00 00" --start 1 --count 4)"
check "hex start" "00401000:            C3   ${tab}RETPop IP" "$("$cli" disasm --hex "90 C3" --start 0x1)"
check "empty range" "" "$("$cli" disasm --hex "90 C3" --start 2)"

# Bad input: a malformed --hex or an unknown mode is a usage error (exit 2) with a message.
expect_exit "unknown mode" 2 "mode" --hex "90" --mode 48
expect_exit "odd hex" 2 "hex" --hex "5"
expect_exit "non-hex" 2 "hex" --hex "55 ZZ"
expect_exit "split pair" 2 "hex" --hex "5 5"
expect_exit "a wildcard is for find only" 2 "find only" --hex "55 ??"
expect_exit "start past end" 1 "--start" --hex "90" --start 2
expect_exit "count past end" 1 "--count" --hex "90 90" --start 1 --count 2
expect_exit "missing file" 1 "打开文件出错!" "$tmp/no-such-file"
expect_exit "directory" 1 "打开文件出错!" "$tmp"

# A file name reaches the terminal escaped: no escape sequence, no line break of its own.
err=$(LC_ALL=C "$cli" disasm "$tmp/a"$'\e[31m'"red"$'\n'"x" 2>&1 >/dev/null)
check "escaped file name" "korvane-cli disasm: $tmp/a\\x1B[31mred\\x0Ax: 打开文件出错!: No such file or directory" "$err"
err=$("$cli" disasm --hex 90 --start $'\e[1m' 2>&1 >/dev/null)
check "escaped option value" "korvane-cli disasm: --start: not a number: \\x1B[1m" "$err"

# Standard input as "-", and a pipe with --count read only up to the range's end (/dev/zero
# never ends).
check "standard input" "$("$cli" disasm --hex 556640F3A5C3)" "$(printf '\x55\x66\x40\xF3\xA5\xC3' | "$cli" disasm -)"
check "pipe read up to the range" "00401000:          0000   ${tab}ADD BYTE PTR DS:[EAX],AL
00401002:          0000   ${tab}ADD BYTE PTR DS:[EAX],AL" "$("$cli" disasm /dev/zero --count 4)"
check "standard input up to the range" 2 "$(head -c 100000 /dev/zero | "$cli" disasm - --start 2 --count 4 | wc -l)"

# Reading is bounded by what the listing needs: a file larger than a listing can address is
# refused before it is read, and with --count only the range's bytes are held. Peak resident
# memory tells (sparse files: no disk used); the bound leaves room for sanitizer builds.
truncate -s $((4 * 1024 * 1024 * 1024)) "$tmp/4g.bin"
truncate -s $((2 * 1024 * 1024 * 1024 + 1)) "$tmp/2g.bin"
limit_kib=$((256 * 1024))
peak() { tail -n1 "$tmp/rss"; }
err=$(/usr/bin/time -f %M -o "$tmp/rss" "$cli" disasm "$tmp/4g.bin" 2>&1 >/dev/null)
check "4 GiB file refused: exit" 1 $?
check "4 GiB file refused: said" "korvane-cli disasm: $tmp/4g.bin: 4 GiB or more, which a listing cannot address" "$err"
check "4 GiB file refused before it is read" 1 $(($(peak) < limit_kib))
out=$(/usr/bin/time -f %M -o "$tmp/rss" "$cli" disasm "$tmp/2g.bin" --start 0x10 --count 16 | wc -l)
check "2 GiB + 1 file with --count" 8 "$out"
check "2 GiB + 1 file with --count holds only the range" 1 $(($(peak) < limit_kib))
out=$(/usr/bin/time -f %M -o "$tmp/rss" "$cli" disasm /dev/zero --count 16 | wc -l)
check "/dev/zero with --count" 8 "$out"
check "/dev/zero with --count holds only the range" 1 $(($(peak) < limit_kib))
rm -f "$tmp/4g.bin" "$tmp/2g.bin"

# Output that cannot be written: exit 1 with a message.
"$cli" disasm --hex "90 C3" >/dev/full 2>"$tmp/err"
check "listing to a full device: exit" 1 $?
check "listing to a full device: said" 1 "$(grep -c 'writing the output failed' "$tmp/err")"

# Usage errors: exit 2.
expect_exit "no input" 2 "" 
expect_exit "file and hex" 2 "" "$tmp/code.bin" --hex 90
expect_exit "pe and fields" 2 "" --hex 90 --pe --fields
expect_exit "start not a number" 2 "" --hex 90 --start abc
expect_exit "number checked before the input" 2 "" /no/such/file --count abc
expect_exit "unknown option" 2 "" --hex 90 --bogus

# A listing of a real 32-bit library keeps its instruction boundaries: where
# they differ from objdump's, the first instruction of the difference must be
# one the decoder leaves undefined or lists prefix by prefix. Needs binutils
# and the i386 libc (libc6-i386); skipped without them.
lib=/usr/lib32/libc.so.6
[[ -r $lib ]] || lib=/lib32/libc.so.6
if command -v objdump >/dev/null && command -v objcopy >/dev/null && [[ -r $lib ]]; then
    cat >"$tmp/sync.awk" <<'AWK'
# Compares instruction boundaries of korvane-cli disasm --fields (second file)
# with objdump -d (first file) over the same .text; prints every region where
# they differ whose first instruction is not one of the encodings the decoder
# leaves undefined or lists prefix by prefix, and a count per class.
function hexval(s,    i, c, v) {
    v = 0
    s = tolower(s)
    for (i = 1; i <= length(s); i++) {
        c = index("0123456789abcdef", substr(s, i, 1))
        if (c == 0) break
        v = v * 16 + c - 1
    }
    return v
}
function member(x, list) { return index(" " list " ", " " x " ") > 0 }
# Class of a region by objdump's bytes of its first instruction, or "" when
# the decoder should have agreed there.
function classify(b,    n, t, i, p, op, rep, seen, next1, next2) {
    n = split(b, t, " ")
    i = 1
    rep = 0
    delete seen
    while (i <= n && member(t[i], "66 67 f0 f2 f3 26 2e 36 3e 64 65")) {
        p = t[i]
        if (p == "26" || p == "2e" || p == "36" || p == "3e" || p == "64" || p == "65") p = "seg"
        if (p == "f2" || p == "f3") {
            next1 = t[i + 1]; next2 = t[i + 2]
            if (!(member(next1, "a4 a5 a6 a7 aa ab ac ad ae af") || \
                  (next1 == "0f" && member(next2, "10 11 2a 2c 2d 51 52 53 58 59 5c 5d 5e 5f c2"))))
                return "misplaced repeat prefix (" t[i] " " next1 " " next2 ")"
            p = "rep"
        }
        if (p in seen) return "repeated prefix"
        seen[p] = 1
        i++
    }
    op = t[i]; next1 = t[i + 1]; next2 = t[i + 2]
    if (op == "9b" && member(next1, "d9 db dd df")) return "9B wait listed apart from the x87 store after it"
    if ((op == "c4" || op == "c5") && hexval(next1) >= 192) return "VEX prefix (" op ")"
    if (op != "0f") return ""
    if (member(next1, "04 0a 0c 0f 19 1a 1b 1c 1d 1e 1f 24 25 26 27 2b 36 37 38 39 3a 3b 3c 3d 3e 3f 5a 5b 6c 6d 73 78 79 7a 7b 7c 7d a6 a7 b8 b9 c3 d0 d4 d6 e6 f0 f4 fb ff"))
        return "undefined 0F " next1
    if (member(next1, "20 21 22 23 50 71 72 ba") && hexval(next2) < 192) return "0F " next1 " memory form"
    if (next1 == "c7" && !(hexval(next2) >= 8 && hexval(next2) <= 15)) return "0F C7 other than cmpxchg8b"
    return ""
}
FNR == 1 { file++ }
file == 1 && /^ *[0-9a-f]+:\t/ {
    nf = split($0, f, "\t")
    a = substr(f[1], 1, index(f[1], ":") - 1); gsub(/ /, "", a)
    off = hexval(a) - vma
    sub(/ +$/, "", f[2])
    nb = split(f[2], junk, " ")
    if ((nf < 3 || f[3] == "") && have_last && off == last + olen[last]) {
        olen[last] += nb
        obytes[last] = obytes[last] " " f[2]
        next
    }
    olen[off] = nb
    obytes[off] = f[2]
    last = off
    have_last = 1
    objdump_count++
    next
}
file == 2 {
    split($0, f, "\t")
    off = hexval(f[1]) - 4198400   # 00401000
    ours[n++] = off
    ulen[off] = f[5] + f[6]
}
END {
    k = 0
    while (k < n) {
        off = ours[k]
        if ((off in olen) && olen[off] == ulen[off]) { k++; continue }
        c = (off in olen) ? classify(obytes[off]) : "starts inside an objdump instruction"
        if (c == "") {
            printf "unexpected boundary difference at .text+%x: objdump \"%s\" (%d bytes), ours %d bytes\n", off, obytes[off], olen[off], ulen[off]
            bad++
        }
        classes[c == "" ? "UNEXPECTED" : c]++
        regions++
        ours_end = off + ulen[off]; k++
        obj_end = (off in olen) ? off + olen[off] : ours_end
        while (ours_end != obj_end && k < n) {
            if (ours_end < obj_end) { ours_end += ulen[ours[k]]; k++ }
            else if (obj_end in olen) obj_end += olen[obj_end]
            else break
        }
    }
    printf "objdump %d instructions, korvane %d entries, %d regions of different boundaries\n", objdump_count, n, regions
    for (c in classes) printf "%7d  %s\n", classes[c], c
    exit bad ? 1 : 0
}
AWK
    objcopy -O binary --only-section=.text "$lib" "$tmp/text.bin"
    vma=$(objdump -h "$lib" | awk '$2 == ".text" { print $4 }')
    objdump -d -M intel --section=.text "$lib" >"$tmp/objdump.txt"
    "$cli" disasm --fields "$tmp/text.bin" >"$tmp/ours.tsv"
    if ! awk -v vma=$((16#$vma)) -f "$tmp/sync.awk" "$tmp/objdump.txt" "$tmp/ours.tsv" >"$tmp/sync.txt"; then
        echo "FAIL listing of $lib loses its boundaries outside the undefined encodings:"
        grep -v '^ *[0-9]*  [^U]' "$tmp/sync.txt" | head -20
        failures=$((failures + 1))
    fi
    sort -rn "$tmp/sync.txt"
else
    echo "SKIP: boundary check against objdump (needs binutils and libc6-i386)"
    skipped=1
fi

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
# Everything that ran passed, but a check could not run here: a skip, not a pass.
[ -z "${skipped:-}" ] || exit 77
echo "cli_disasm: all checks passed"

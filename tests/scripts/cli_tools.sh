#!/usr/bin/env bash
# korvane-cli carray and xor: the declaration and the preview as the shellcode
# and decode dialogs build them, the _decode file beside the input, the
# dialogs' messages on stderr with exit 1, and usage errors with exit 2.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

bytes() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# carray: the exact text, "\n" or "\r\n" endings, one ending after "}".
check "carray hex" "$(printf 'unsigned char shellcode[3]=\n{\n    0x90,0x90,0xC3\n}\n' | od -c)" \
    "$("$cli" carray --hex "90 90 C3" | od -c)"
check "carray crlf" "$(printf 'unsigned char shellcode[3]=\r\n{\r\n    0x90,0x90,0xC3\r\n}\r\n' | od -c)" \
    "$("$cli" carray --hex 9090C3 --crlf | od -c)"
printf '\x0d\x0a\x1a' >"$tmp/crlf.bin"
check "carray file keeps CR LF 1A" "unsigned char shellcode[3]=
{
    0x0D,0x0A,0x1A
}" "$("$cli" carray "$tmp/crlf.bin")"
: >"$tmp/empty.bin"
check "carray empty" "$(printf 'unsigned char shellcode[0]=\n{\n}\n' | od -c)" "$("$cli" carray "$tmp/empty.bin" | od -c)"
head -c 100000 /dev/urandom >"$tmp/big.bin"
check "carray of 100000 bytes: 6250 rows, one comma less than bytes" "6250 99999" \
    "$("$cli" carray "$tmp/big.bin" | awk '/^    0x/ { rows++; commas += gsub(/,/, ",") } END { print rows, commas }')"
expect_exit "carray missing file" 1 "打开文件出错!" carray "$tmp/no-such-file"
expect_exit "carray bad hex" 2 "hex" carray --hex "9"
check "carray standard input" "$("$cli" carray "$tmp/crlf.bin")" "$("$cli" carray - <"$tmp/crlf.bin")"
expect_exit "carray no input" 2 "" carray
expect_exit "carray file and hex" 2 "" carray "$tmp/crlf.bin" --hex 90

# xor: FILE_decode beside the input, the preview with every line ended by "\n".
printf '\x00\xc3\xff' >"$tmp/a.bin"
check "xor byte preview" "$(printf '        C3 00 3C \n' | od -c)" \
    "$("$cli" xor "$tmp/a.bin" --method xor --operand c3 | od -c)"
check "xor byte output" "c3 00 3c" "$(bytes "$tmp/a.bin_decode")"
check "xor input unchanged" "00 c3 ff" "$(bytes "$tmp/a.bin")"
head -c 17 /dev/zero >"$tmp/z17.bin"
check "xor 17 bytes: two lines" "        11 22 33 44 11 22 33 44 11 22 33 44 11 22 33 44 
        11 " "$("$cli" xor "$tmp/z17.bin" --method xor --width 4 --operand 11223344)"
check "xor quiet" "" "$("$cli" xor "$tmp/z17.bin" --method xor --width 2 --operand 1234 --quiet)"
check "xor word output" "12 34 12 34 12 34 12 34 12 34 12 34 12 34 12 34 12" "$(bytes "$tmp/z17.bin_decode")"
head -c 4 /dev/zero >"$tmp/z4.bin"
"$cli" xor "$tmp/z4.bin" --method inc --width 4 --operand FE --quiet
check "inc ignores the width" "fe ff 00 01" "$(bytes "$tmp/z4.bin_decode")"
"$cli" xor "$tmp/z4.bin" --method dec --operand 01 --quiet
check "dec" "01 00 ff fe" "$(bytes "$tmp/z4.bin_decode")"
check "xor empty input" "$(printf '        \n' | od -c)" "$("$cli" xor "$tmp/empty.bin" --method xor --operand 00 | od -c)"
check "xor empty output" "0" "$(stat -c %s "$tmp/empty.bin_decode")"

# --output: another name, or "-" for the bytes themselves; standard input needs it.
"$cli" xor "$tmp/a.bin" --method xor --operand c3 --output "$tmp/other.out" --quiet
check "xor --output" "c3 00 3c" "$(bytes "$tmp/other.out")"
check "xor --output -" "c3 00 3c" "$("$cli" xor "$tmp/a.bin" --method xor --operand c3 --output - | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
check "xor - --output -" "c3 00 3c" "$("$cli" xor - --method xor --operand c3 --output - <"$tmp/a.bin" | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
expect_exit "xor standard input without --output" 2 "--output" xor - --method xor --operand c3
expect_exit "xor --output to the input itself" 1 "打开文件出错!" xor "$tmp/a.bin" --method xor --operand c3 --output "$tmp/a.bin"
check "xor input still unchanged" "00 c3 ff" "$(bytes "$tmp/a.bin")"

# An output without write bits is left alone (root too), unless --force.
echo "kept" >"$tmp/ro.out"
chmod 0444 "$tmp/ro.out"
expect_exit "read-only output refused" 1 "" xor "$tmp/a.bin" --method xor --operand c3 --output "$tmp/ro.out" --quiet
check "read-only output kept" "kept" "$(cat "$tmp/ro.out")"
if ((EUID == 0)); then
    "$cli" xor "$tmp/a.bin" --method xor --operand c3 --output "$tmp/ro.out" --quiet --force
    check "--force overwrites it" "c3 00 3c" "$(bytes "$tmp/ro.out")"
fi

# Operand errors are usage errors (exit 2), file errors problems (exit 1): the dialog's
# messages, nothing written.
rm -f "$tmp/a.bin_decode"
expect_exit "empty operand" 2 "操作数不能为空!" xor "$tmp/a.bin" --method xor --operand ""
expect_exit "0xC3 for a byte" 2 "请核对操作数!" xor "$tmp/a.bin" --method xor --operand 0xC3
expect_exit "0xC3 for a word" 2 "请核对操作数!" xor "$tmp/a.bin" --method xor --width 2 --operand 0xC3
expect_exit "two digits for a double word" 2 "请核对操作数!" xor "$tmp/a.bin" --method xor --width 4 --operand C3
expect_exit "four digits for inc" 2 "请核对操作数!" xor "$tmp/a.bin" --method inc --operand C3C3
check "no output after operand errors" "no" "$([[ -e $tmp/a.bin_decode ]] && echo yes || echo no)"
expect_exit "missing input" 1 "打开文件出错!" xor "$tmp/missing.bin" --method xor --operand C3
check "missing input not created" "no" "$([[ -e $tmp/missing.bin || -e $tmp/missing.bin_decode ]] && echo yes || echo no)"
expect_exit "folder as input" 1 "打开文件出错!" xor "$tmp" --method xor --operand C3
mkdir "$tmp/a.bin_decode"
expect_exit "output name taken by a folder" 1 "打开文件出错!" xor "$tmp/a.bin" --method xor --operand C3
rmdir "$tmp/a.bin_decode"

# A write that fails halfway (file size limit, as a full disk): the earlier
# output stays, no temporary file is left.
head -c 200000 /dev/zero >"$tmp/limit.bin"
echo "earlier" >"$tmp/limit.bin_decode"
before=$(ls -A "$tmp" | wc -l)
err=$(ulimit -f 64; trap '' XFSZ; "$cli" xor "$tmp/limit.bin" --method xor --operand C3 --quiet 2>&1)
rc=$?
check "failed write: exit code" "1" "$rc"
check "failed write: message" "yes" "$([[ $err == *写入文件出错!* ]] && echo yes || echo no)"
check "failed write: earlier output kept" "earlier" "$(cat "$tmp/limit.bin_decode")"
check "failed write: nothing left behind" "$before" "$(ls -A "$tmp" | wc -l)"

# A signal that ends the save part-way (here the file-size limit's SIGXFSZ, left at its default
# action): the process still ends by it, and its hidden temporary file goes with it.
echo "earlier" >"$tmp/limit.bin_decode"
(ulimit -c 0; ulimit -f 64; exec "$cli" xor "$tmp/limit.bin" --method xor --operand C3 --quiet) 2>/dev/null
rc=$?
check "killed save: ended by SIGXFSZ" "$((128 + $(kill -l XFSZ)))" "$rc"
check "killed save: earlier output kept" "earlier" "$(cat "$tmp/limit.bin_decode")"
check "killed save: no temporary file left" "" "$(cd "$tmp" && ls -A | grep '^\.korvane-save-')"

# Usage errors: exit 2.
expect_exit "no method" 2 "" xor "$tmp/a.bin" --operand C3
expect_exit "unknown method" 2 "" xor "$tmp/a.bin" --method rol --operand C3
expect_exit "width 3" 2 "" xor "$tmp/a.bin" --method xor --width 3 --operand C3
expect_exit "no operand" 2 "" xor "$tmp/a.bin" --method xor
expect_exit "no file" 2 "" xor --method xor --operand C3

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "cli_tools: all checks passed"

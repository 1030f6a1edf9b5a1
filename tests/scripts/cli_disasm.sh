#!/usr/bin/env bash
# korvane-cli disasm: listings from hex and from a file, the line styles, the
# byte range, and the exit codes of bad input (1) and bad usage (2).
set -u
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

check() {  # check NAME EXPECTED ACTUAL
    if [[ "$2" != "$3" ]]; then
        echo "FAIL $1"
        echo "  expected: $(printf '%q' "$2")"
        echo "  actual:   $(printf '%q' "$3")"
        failures=$((failures + 1))
    fi
}

expect_exit() {  # expect_exit NAME CODE STDERR-SUBSTRING ARGS...
    local name=$1 code=$2 needle=$3
    shift 3
    local err rc
    err=$("$cli" disasm "$@" 2>&1 >/dev/null)
    rc=$?
    check "$name: exit code" "$code" "$rc"
    if [[ -n "$needle" && "$err" != *"$needle"* ]]; then
        echo "FAIL $name: stderr lacks '$needle': $err"
        failures=$((failures + 1))
    fi
}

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

# --start/--count: the range is listed from 00401000 and cut off at its end.
check "range" "00401000:            C3   ${tab}RETPop IP
00401001:        E81000   ${tab}???" "$("$cli" disasm --hex "90 C3 E8 10 00 00 00" --start 1 --count 4)"
check "hex start" "00401000:            C3   ${tab}RETPop IP" "$("$cli" disasm --hex "90 C3" --start 0x1)"
check "empty range" "" "$("$cli" disasm --hex "90 C3" --start 2)"

# Bad input: exit 1 with a message.
expect_exit "odd hex" 1 "hex" --hex "5"
expect_exit "non-hex" 1 "hex" --hex "55 ZZ"
expect_exit "split pair" 1 "hex" --hex "5 5"
expect_exit "start past end" 1 "--start" --hex "90" --start 2
expect_exit "count past end" 1 "--count" --hex "90 90" --start 1 --count 2
expect_exit "missing file" 1 "打开文件出错!" "$tmp/no-such-file"
expect_exit "directory" 1 "打开文件出错!" "$tmp"

# Usage errors: exit 2.
expect_exit "no input" 2 "" 
expect_exit "file and hex" 2 "" "$tmp/code.bin" --hex 90
expect_exit "pe and fields" 2 "" --hex 90 --pe --fields
expect_exit "start not a number" 2 "" --hex 90 --start abc
expect_exit "unknown option" 2 "" --hex 90 --bogus

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "cli_disasm: all checks passed"

#!/usr/bin/env bash
# korvane-cli find: offsets of hex patterns (wildcards, overlaps, the edges of
# the file), text with and without case, --limit, an empty file, and the exit
# codes of bad input (1) and bad usage (2).
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

subcommand=find  # what expect_exit runs

# M Z 90 00 A A A A m z ! at 0..10
printf 'MZ\x90\x00AAAAmz!' >"$tmp/a.bin"
check "at the start, 8 digits a line" "00000000" "$("$cli" find "$tmp/a.bin" --hex 4D5A)"
check "at the very end" "00000009" "$("$cli" find "$tmp/a.bin" --hex '7A 21')"
check "across the end" "" "$("$cli" find "$tmp/a.bin" --hex '21 00')"
check "wildcard" "00000001" "$("$cli" find "$tmp/a.bin" --hex '5A ?? 00')"
check "overlapping" "00000004
00000005
00000006" "$("$cli" find "$tmp/a.bin" --hex '41 41')"
check "text matches case" "00000000" "$("$cli" find "$tmp/a.bin" --text MZ)"
check "text ignoring case" "00000000
00000008" "$("$cli" find "$tmp/a.bin" --text mz --ignore-case)"
check "limit" "00000004
00000005" "$("$cli" find "$tmp/a.bin" --hex 4141 --limit 2)"
check "limit 0: nothing, exit 1" "1" "$("$cli" find "$tmp/a.bin" --hex 4141 --limit 0; echo $?)"
check "UTF-8 text" "00000003" "$(printf 'abc\xe4\xb8\xad' >"$tmp/u.bin"; "$cli" find "$tmp/u.bin" --text 中)"
: >"$tmp/empty.bin"
check "empty file" "0" "$("$cli" find "$tmp/empty.bin" --hex 00 | wc -l)"
# Like grep: 0 with a match, 1 without.
check "no match exits 1" "1" "$("$cli" find "$tmp/a.bin" --hex FF >/dev/null; echo $?)"
check "standard input" "$("$cli" find "$tmp/a.bin" --hex 4141)" "$("$cli" find - --hex 4141 <"$tmp/a.bin")"
check "a pipe" "$("$cli" find "$tmp/a.bin" --hex 4141)" "$(cat "$tmp/a.bin" | "$cli" find - --hex 4141)"

# A malformed pattern is a usage error, as in every command.
expect_exit "odd hex digit" 2 "十六进制数字须成对输入" "$tmp/a.bin" --hex '4D 5'
expect_exit "bad hex character" 2 "无效的十六进制字符" "$tmp/a.bin" --hex 'MZ'
expect_exit "empty text" 2 "请输入要查找的内容" "$tmp/a.bin" --text ''
LC_ALL=C expect_exit "missing file" 1 "none.bin: 打开文件出错!: No such file or directory" "$tmp/none.bin" --hex 00
LC_ALL=C expect_exit "a folder" 1 "$tmp: 打开文件出错!: Is a directory" "$tmp" --hex 00
check "a folder: no stale system error" "" "$("$cli" find "$tmp" --hex 00 2>&1 | grep -i success)"
mkfifo "$tmp/fifo"
check "a FIFO without a writer is refused at once" "1" "$(timeout 10 "$cli" find "$tmp/fifo" --hex 00 2>/dev/null; echo $?)"
check "a hostile name reaches the terminal escaped" "find: b\\x1B[31m\\x0Ac" \
    "$("$cli" find $'b\e[31m\nc' --hex 00 2>&1 | grep -o 'find: [^:]*')"
expect_exit "no pattern" 2 "" "$tmp/a.bin"
expect_exit "both patterns" 2 "" "$tmp/a.bin" --hex 00 --text a
expect_exit "ignore case with hex" 2 "--ignore-case" "$tmp/a.bin" --hex 00 --ignore-case
expect_exit "bad limit" 2 "--limit" "$tmp/a.bin" --hex 00 --limit x

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "cli_find: all checks passed"

#!/usr/bin/env bash
# korvane-cli xorsearch: texts encoded with `korvane-cli xor` are found with their operand,
# and the row's values given back to `korvane-cli xor` decode the region to the text; the
# rows' layout in tsv and json, the notes for short texts, --limit, --include-plain, and the
# exit codes (0 hits, 1 none or an unreadable file, 2 usage errors).
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

subcommand=xorsearch  # what expect_exit runs

noise() {  # noise N SEED: N pseudo-random bytes, the same on every run
    LC_ALL=C awk -v n="$1" -v seed="$2" 'BEGIN { srand(seed); for (i = 0; i < n; i++) printf "%c", int(rand() * 256) }'
}
text="This program cannot be run"
# A clear file with the text at an odd offset between random bytes.
{ noise 1001 1; printf '%s' "$text"; noise 333 2; } >"$tmp/clear.bin"
check "noise is bytes" "1360" "$(stat -c %s "$tmp/clear.bin")"
for schedule in "xor 1 5A" "xor 2 1234" "xor 4 11223344" "inc 1 FE" "dec 1 03"; do
    read -r method width operand <<<"$schedule"
    cp "$tmp/clear.bin" "$tmp/enc.bin"
    "$cli" xor "$tmp/enc.bin" --method "$method" --width "$width" --operand "$operand" --quiet
    mv "$tmp/enc.bin_decode" "$tmp/enc.bin"  # XOR undoes itself: decoding the clear file encodes it
    row=$("$cli" xorsearch "$tmp/enc.bin" --text "$text" --method "$method")
    check "$schedule: the row" "000003E9	$method	$width	$operand" "$(cut -f1-4 <<<"$row")"
    check "$schedule: 32 decoded bytes" "yes" "$([[ $(cut -f5 <<<"$row") == "$text"?* ]] && echo yes || echo no)"
    "$cli" xor "$tmp/enc.bin" --method "$method" --width "$width" --operand "$operand" --quiet
    check "$schedule: decoding with the row's values" "$text" "$(dd if="$tmp/enc.bin_decode" bs=1 skip=1001 count=${#text} 2>/dev/null)"
done

# Two schedules in one file, in file order; json; --limit.
printf 'AAAAhttp://xBBBBBBBB' >"$tmp/two.clear"
"$cli" xor "$tmp/two.clear" --method inc --operand 10 --quiet
head -c 12 "$tmp/two.clear_decode" >"$tmp/two.bin"
printf 'AAhttp://' >"$tmp/byte.clear"
"$cli" xor "$tmp/byte.clear" --method xor --operand 41 --quiet
cat "$tmp/byte.clear_decode" >>"$tmp/two.bin"
check "two schedules" "00000004	inc	1	10
0000000E	xor	1	41" "$("$cli" xorsearch "$tmp/two.bin" --text "http://" | cut -f1-4)"
check "limit" "00000004	inc	1	10" "$("$cli" xorsearch "$tmp/two.bin" --text "http://" --limit 1 | cut -f1-4)"
check "json" '[
  {"offset": "0000000E", "method": "xor", "width": 1, "operand": "41", "decoded": "http://"}
]' "$("$cli" xorsearch "$tmp/two.bin" --text "http://" --method xor --format json)"

# The stored text only with --include-plain; control, non-ASCII and backslash bytes escaped.
printf 'MZ\x90\x00\\\x03\x00\x00' >"$tmp/mz.bin"
expect_exit "stored text: none" 1 "" "$tmp/mz.bin" --hex "4D 5A 90 00" --method xor --width 1
check "stored text: asked" '00000000	xor	1	00	MZ\x90\x00\x5C\x03\x00\x00' \
    "$("$cli" xorsearch "$tmp/mz.bin" --hex "4D5A9000" --method xor --width 1 --include-plain)"

# Short texts: the schedules they cannot determine are skipped with a note; none left is usage.
err=$("$cli" xorsearch "$tmp/two.bin" --text "ht" 2>&1 >/dev/null)
check "2-byte text: double word skipped" "yes" "$([[ $err == *"cannot determine a double-word key"* ]] && echo yes || echo no)"
# A text exactly as long as the key fits every offset: that schedule checks nothing and lists
# nothing (it used to list a row for every offset).
check "2-byte text: no word-key rows" "" "$("$cli" xorsearch "$tmp/clear.bin" --text MZ 2>/dev/null | awk -F'\t' '$3 == 2')"
check "2-byte text: the byte schedules still run" "yes" \
    "$([[ $("$cli" xorsearch "$tmp/two.bin" --text ht --method inc 2>/dev/null) == 00000004* ]] && echo yes || echo no)"
expect_exit "2-byte text, word only: nothing to check" 2 "checks nothing" "$tmp/two.bin" --text "ht" --method xor --width 2
expect_exit "1-byte text, word only" 2 "too short" "$tmp/two.bin" --text "h" --method xor --width 2
expect_exit "empty text" 2 "empty" "$tmp/two.bin" --text ""
expect_exit "no text" 2 "" "$tmp/two.bin"
expect_exit "text and hex" 2 "" "$tmp/two.bin" --text a --hex 41
expect_exit "bad hex" 2 "hex" "$tmp/two.bin" --hex "4"
expect_exit "bad width" 2 "" "$tmp/two.bin" --text abcd --width 3
expect_exit "bad method" 2 "" "$tmp/two.bin" --text abcd --method rol
expect_exit "bad limit" 2 "--limit: not a number" "$tmp/two.bin" --text abcd --limit x
err=$("$cli" xorsearch "$tmp/two.bin" --text abcd --limit 99999999999999999999 2>&1 >/dev/null)
check "limit too large: a short message" "yes" "$([[ ${#err} -lt 120 ]] && echo yes || echo no)"
check "limit 0: nothing, exit 1 (as find)" "1" "$("$cli" xorsearch "$tmp/two.bin" --text "http://" --limit 0; echo $?)"
expect_exit "bad format" 2 "" "$tmp/two.bin" --text abcd --format csv
expect_exit "missing file" 1 "打开文件出错!" "$tmp/none.bin" --text abcd
check "standard input" "$("$cli" xorsearch "$tmp/two.bin" --text "http://")" \
    "$("$cli" xorsearch - --text "http://" <"$tmp/two.bin")"
check "an unwritable output exits 1" "1" "$("$cli" xorsearch "$tmp/two.bin" --text "http://" >/dev/full 2>/dev/null; echo $?)"
expect_exit "text longer than the file" 1 "" "$tmp/mz.bin" --text "longer than eight bytes"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "cli_xorsearch: all checks passed"

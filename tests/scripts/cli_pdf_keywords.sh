#!/usr/bin/env bash
# korvane-cli pdfcheck and pdfscan with --keywords in the three formats, pdfcheck's --format, and
# --files-from with newline and NUL-separated lists, from a file and from standard input.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
# The JSON checks read the output with python3 (scripts/packages.txt installs it).
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

d=$tmp/d
mkdir -p "$d/sub"
printf '%%PDF-1.4\n1 0 obj <</JS/J#53/OpenAction>> endobj' > "$d/k.pdf"
printf 'junk%%PDF-1.7\n/AA' > "$d/late.pdf"       # fails the check, still counted
printf 'no signature' > "$d/none.pdf"               # not counted: empty cells, json null
printf '%%PDF-1.4\nxref' > "$d/sub/n"$'\n'"l.pdf"   # a line break in the name
tab=$'\t'
k_cells="1${tab}1${tab}0${tab}0${tab}0${tab}0${tab}0${tab}0${tab}0${tab}0${tab}2(1)${tab}0${tab}0${tab}1${tab}0${tab}0${tab}0${tab}0${tab}0${tab}0"
keyword_heading="obj${tab}endobj${tab}stream${tab}endstream${tab}xref${tab}trailer${tab}startxref${tab}/Page${tab}/Encrypt${tab}/ObjStm${tab}/JS${tab}/JavaScript${tab}/AA${tab}/OpenAction${tab}/AcroForm${tab}/JBIG2Decode${tab}/RichMedia${tab}/Launch${tab}/EmbeddedFile${tab}/XFA"

# tsv: the plain row unchanged, then twenty cells; a file without the signature gets empty ones.
plain=$("$cli" pdfcheck "$d/k.pdf" "$d/late.pdf" "$d/none.pdf")
check "pdfcheck plain exit" 0 $?
check "pdfcheck plain has seven columns" "7 7 7" "$(awk -F'\t' '{printf "%s%s", sep, NF; sep=" "}' <<<"$plain")"
out=$("$cli" pdfcheck "$d/k.pdf" "$d/late.pdf" "$d/none.pdf" --keywords)
check "pdfcheck --keywords exit" 0 $?
check "first seven columns unchanged" "$plain" "$(cut -f1-7 <<<"$out")"
check "keyword cells" "$k_cells" "$(sed -n 1p <<<"$out" | cut -f8-)"
check "late signature counted" "0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0" "$(sed -n 2p <<<"$out" | cut -f8- | tr '\t' ' ')"
check "late signature keeps its verdict" "PDF文件标识错" "$(sed -n 2p <<<"$out" | cut -f7)"
check "uncounted file: twenty empty cells" "$(sed -n 3p <<<"$plain")$(printf '\t%.0s' {1..20})" "$(sed -n 3p <<<"$out")"

# pdfscan: the heading gains the keyword texts after Path; rows as pdfcheck's plus the path.
scan=$("$cli" pdfscan "$d" --keywords)
check "pdfscan --keywords heading" $'FileName\tVersion\tObject\tStream\tSize\tJavaScript\t检测结果\tPath\t'"$keyword_heading" \
    "$(head -n 1 <<<"$scan")"
check "pdfscan --keywords row" "k.pdf${tab}$(sed -n 1p <<<"$out" | cut -f2-7)${tab}$d/k.pdf${tab}$k_cells" \
    "$(grep '^k.pdf' <<<"$scan")"
check "pdfscan without --keywords as before" "$("$cli" pdfscan "$d")" "$(cut -f1-8 <<<"$scan")"

# csv: the same cells, commas; pdfcheck prints no heading line, pdfscan does.
csv=$("$cli" pdfcheck "$d/k.pdf" --keywords --format csv)
check "pdfcheck csv row" "$(sed -n 1p <<<"$out" | tr '\t' ',')"$'\r' "$csv"
check "pdfscan csv heading ends in the keywords" "Path,$(tr '\t' ',' <<<"$keyword_heading")"$'\r' \
    "$("$cli" pdfscan "$d" --keywords --format csv | head -n 1 | sed 's/^.*,Path,/Path,/')"

# json: each keyword a key, {"count": N, "hexcode": M}, or null for a file that is not counted.
got=$("$cli" pdfcheck "$d/k.pdf" "$d/none.pdf" --keywords --format json | python3 -c '
import json, sys
rows = json.load(sys.stdin)
k, n = rows
keys = list(k.keys())
print(len(rows), keys[7], keys[-1], len(keys), k["/JS"], k["/OpenAction"], k["stream"],
      all(n[key] is None for key in keys[7:]), n["检测结果"])')
check "pdfcheck json keywords" "2 obj /XFA 27 {'count': 2, 'hexcode': 1} {'count': 1, 'hexcode': 0} {'count': 0, 'hexcode': 0} True PDF文件标识错" "$got"
got=$("$cli" pdfcheck "$d/k.pdf" --format json | python3 -c 'import json,sys; r=json.load(sys.stdin); print(len(r), list(r[0].keys()))')
check "pdfcheck json without keywords" "1 ['FileName', 'Version', 'Object', 'Stream', 'Size', 'JavaScript', '检测结果']" "$got"
got=$("$cli" pdfscan "$d" --keywords --format json | python3 -c 'import json,sys; r=json.load(sys.stdin); print(len(r), sorted((x["FileName"], x["/AA"]) for x in r)[0])')
check "pdfscan json keywords" "4 ('k.pdf', {'count': 0, 'hexcode': 0})" "$got"
check "pdfcheck json over an empty list" "[]" "$("$cli" pdfcheck --files-from /dev/null --format json)"

# --files-from: after the files named, one path a line (empty lines skipped, the last line
# needs no line end), from a file or standard input.
printf '%s\n\n%s' "$d/late.pdf" "$d/none.pdf" > "$tmp/list"
want=$(printf '%s\n' "$d/k.pdf" "$d/late.pdf" "$d/none.pdf")
check "files-from a file" "$want" "$("$cli" pdfcheck "$d/k.pdf" --files-from "$tmp/list" | cut -f1)"
check "files-from stdin" "$(printf '%s\n' "$d/late.pdf" "$d/none.pdf")" "$("$cli" pdfcheck --files-from - < "$tmp/list" | cut -f1)"
check "files-from rows as named" "$("$cli" pdfcheck "$d/late.pdf" "$d/none.pdf" --keywords)" \
    "$("$cli" pdfcheck --keywords --files-from "$tmp/list")"

# NUL-separated (find -print0): a name with a line break is one path.
got=$(find "$d" -name '*.pdf' -print0 | sort -z | "$cli" pdfcheck -0 --files-from - | cut -f1 | tr '\n' ' ')
check "files-from -0 stdin" "$d/k.pdf $d/late.pdf $d/none.pdf $d/sub/n\\x0Al.pdf " "$got"
printf '%s\0\0%s\0' "$d/sub/n"$'\n'"l.pdf" "$d/k.pdf" > "$tmp/list0"
check "files-from -0 file" "$d/sub/n\\x0Al.pdf"$'\n'"$d/k.pdf" "$("$cli" pdfcheck --null --files-from "$tmp/list0" | cut -f1)"

# Errors: a listed file that is gone keeps its row and makes the exit 1; a list that cannot be
# read is said and exits 1; no file and no list, or -0 without a list, is a usage error.
printf '%s\n%s\n' "$tmp/gone.pdf" "$d/k.pdf" > "$tmp/list_gone"
"$cli" pdfcheck --files-from "$tmp/list_gone" >"$tmp/rows" 2>"$tmp/err"
check "listed missing file exit" 1 $?
check "listed missing file keeps its row" "$tmp/gone.pdf"$'\n'"$d/k.pdf" "$(cut -f1 "$tmp/rows")"
check "listed missing file said" 1 "$(grep -c '文件不存在！' "$tmp/err")"
# A NUL byte in a line-separated list names no file: not the file named by the bytes before it.
printf '%s\0junk\n' "$d/k.pdf" | "$cli" pdfcheck --files-from - >"$tmp/rows" 2>"$tmp/err"
check "listed path with a NUL byte exit" 1 $?
check "listed path with a NUL byte: empty row" "$d/k.pdf\\x00junk" "$(tr -d '\t' < "$tmp/rows")"
check "listed path with a NUL byte said" 1 "$(grep -c '文件不存在！' "$tmp/err")"
"$cli" pdfcheck --files-from "$tmp/no-list" >"$tmp/rows" 2>"$tmp/err"
check "missing list exit" 1 $?
check "missing list said" 1 "$(grep -c "^$tmp/no-list: " "$tmp/err")"
"$cli" pdfcheck >/dev/null 2>&1
check "neither files nor list" 2 $?
"$cli" pdfcheck -0 "$d/k.pdf" >/dev/null 2>&1
check "-0 without a list" 2 $?
"$cli" pdfcheck "$d/k.pdf" --format xml >/dev/null 2>&1
check "pdfcheck unknown format" 2 $?
for args in "--keywords --files-from $tmp/list" "--format json --files-from $tmp/list"; do
    # shellcheck disable=SC2086
    "$cli" pdfcheck $args >/dev/full 2>"$tmp/err"
    check "pdfcheck $args to a full device: exit" 1 $?
    check "pdfcheck $args to a full device: said" 1 "$(grep -c 'writing the output failed' "$tmp/err")"
done

[[ $failures -eq 0 ]] && echo "cli_pdf_keywords: all checks passed"
exit $((failures > 0))

#!/usr/bin/env bash
# korvane-cli pdfcheck/pdfscan --keywords --decoded in the three formats, and pdfjs in text and
# json, on a file whose /OpenAction and /JS sit in a compressed object stream.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

d=$tmp/d
mkdir -p "$d"
# Object 3 is a FlateDecode object stream holding the catalog (object 1) and its action
# (object 2); object 4 is a stream that is no zlib data and is counted raw.
python3 - "$d/hidden.pdf" <<'PY'
import sys, zlib
objs = [b"<< /Type /Catalog /OpenAction 2 0 R >>", b"<< /S /JavaScript /JS (app.alert\\(1\\)) >>"]
head, body = b"", b""
for n, o in zip((1, 2), objs):
    head += b"%d %d " % (n, len(body))
    body += o + b"\n"
packed = zlib.compress(head + body)
out = b"%PDF-1.5\n"
out += b"3 0 obj\n<< /Type /ObjStm /N 2 /First %d /Filter /FlateDecode /Length %d >>\nstream\n" % (len(head), len(packed))
out += packed + b"\nendstream\nendobj\n"
out += b"4 0 obj\n<< /Filter /FlateDecode /Length 12 >>\nstream\n/Launch junk\nendstream\nendobj\n"
out += b"trailer\n<< /Root 1 0 R >>\n%%EOF\n"
open(sys.argv[1], "wb").write(out)
PY
printf '%%PDF-1.4\n1 0 obj << >> endobj' > "$d/plain.pdf"
tab=$'\t'

row=$("$cli" pdfcheck --keywords --decoded "$d/hidden.pdf")
check "pdfcheck --decoded exit" 0 $?
check "raw and decoded columns" 49 "$(awk -F'\t' '{print NF}' <<<"$row")"
check "raw counts stay" "0 0" "$(cut -f18,21 <<<"$row" | tr '\t' ' ')"     # /JS, /OpenAction
check "decoded counts see inside" "1 1" "$(cut -f38,41 <<<"$row" | tr '\t' ' ')"
check "failed and bombed streams" "1 0" "$(cut -f48,49 <<<"$row" | tr '\t' ' ')"
check "the undecodable stream is counted raw" 1 "$(cut -f45 <<<"$row")"  # decoded /Launch

heading=$("$cli" pdfscan "$d" --keywords --decoded | head -n 1)
check "pdfscan heading" "decoded obj" "$(cut -f29 <<<"$heading")"
check "pdfscan heading ends" "decoded /XFA${tab}decode failed${tab}decode bombs" "$(cut -f48- <<<"$heading")"
got=$("$cli" pdfscan "$d" --keywords --decoded --format json | python3 -c '
import json, sys
rows = {r["FileName"]: r for r in json.load(sys.stdin)}
h = rows["hidden.pdf"]
print(h["/JS"]["count"], h["decoded"]["/JS"], h["decoded"]["/OpenAction"], h["decode_failed"], h["decode_bombs"])')
check "json decoded" "0 1 1 1 0" "$got"
csv=$("$cli" pdfcheck --keywords --decoded --format csv "$d/plain.pdf" | tr -d '\r')
check "csv decoded as raw for a plain file" "1,1,0,0" "$(cut -d, -f28,29,48,49 <<<"$csv")"
"$cli" pdfcheck --decoded "$d/plain.pdf" >/dev/null 2>&1
check "--decoded needs --keywords" 2 $?

# pdfjs: the script, its object and object stream, and who references it.
js=$("$cli" pdfjs "$d/hidden.pdf")
check "pdfjs exit" 0 $?
check "pdfjs listing" "=== $d/hidden.pdf: 1 JavaScript
--- JavaScript 1 of 1: object 2 (in object stream 3), /JS string, referenced by: OpenAction (object 1)
app.alert(1)
--- end of JavaScript 1" "$js"
got=$("$cli" pdfjs --format json "$d/hidden.pdf" "$d/plain.pdf" | python3 -c '
import json, sys
f = json.load(sys.stdin)
s = f[0]["scripts"][0]
print(len(f), s["object"], s["object_stream"], s["source"], s["referenced_by"][0]["kind"], s["text"], len(f[1]["scripts"]))')
check "pdfjs json" "2 2 3 string OpenAction app.alert(1) 0" "$got"
"$cli" pdfjs "$d/plain.pdf" >/dev/null
check "pdfjs without scripts exits 1" 1 $?
"$cli" pdfjs "$d/gone.pdf" >/dev/null 2>"$tmp/err"
check "pdfjs unreadable exit" 1 $?
check "pdfjs unreadable said" 1 "$(grep -c 'gone.pdf' "$tmp/err")"

# pdfjs on a file whose 3 Mi numbers use up the parsed values' budget before its second script:
# the first is listed, the cut is said after it (text and json), and the exit is 1, not a clean 0.
python3 - "$d/cut.pdf" <<'PY'
import sys
out = b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /OpenAction 2 0 R >>\nendobj\n"
out += b"2 0 obj\n<< /S /JavaScript /JS (first) >>\nendobj\n3 0 obj\n[" + b"0 " * (3 << 20)
out += b"]\nendobj\n4 0 obj\n<< /S /JavaScript /JS (beyond) >>\nendobj\n%%EOF\n"
open(sys.argv[1], "wb").write(out)
PY
cut_text=$("$cli" pdfjs --lang en "$d/cut.pdf")
check "pdfjs cut exit" 1 $?
check "pdfjs cut said after the scripts" "=== $d/cut.pdf: 1 JavaScript
first
=== reading stopped early (the parsed values' budget ran out): JavaScript beyond that point is not listed" \
    "$(grep -v '^---' <<<"$cut_text")"
got=$("$cli" pdfjs --format json "$d/cut.pdf" "$d/hidden.pdf" | python3 -c '
import json, sys
print(" ".join(str(f["cut"]) + ":" + str(len(f["scripts"])) for f in json.load(sys.stdin)))')
check "pdfjs json cut" "values_budget:1 None:1" "$got"

[[ $failures -eq 0 ]] && echo "cli_pdf_decoded: all checks passed"
exit $((failures > 0))

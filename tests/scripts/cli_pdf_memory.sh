#!/usr/bin/env bash
# pdfcheck --keywords --decoded and pdfjs on 20 MB files whose parsed objects would take some
# fifty times their size (a huge array of numbers, a huge dictionary, many small objects) run
# with their address space limited to 600 MiB: the reader stops at its budget for parsed values
# (256 MiB), the row says a stream was counted raw, and the raw counts stay. A sanitizer build
# reserves terabytes of address space, so there the peak resident size is held against a bound
# instead (its allocator keeps freed blocks a while). A normal file gives the same row as ever.
source "$(dirname "$0")/common.bash"
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
command -v prlimit >/dev/null || { echo "SKIP: prlimit (util-linux) is missing"; exit 77; }
limit_kib=$((600 * 1024))
sanitized=0
if ldd "$cli" 2>/dev/null | grep -q 'libasan\|libtsan'; then
    sanitized=1
    limit_kib=$((1200 * 1024))
fi

bounded() {  # bounded NAME COMMAND...: runs the command under the limit, output in $tmp/out
    local name=$1 rc
    shift
    if [[ $sanitized == 1 ]]; then
        /usr/bin/time -f %M -o "$tmp/rss" "$@" >"$tmp/out" 2>"$tmp/err"
        rc=$?
        check "$name: peak memory below the bound" 1 $(($(tail -n1 "$tmp/rss") < limit_kib))
    else
        prlimit --as=$((limit_kib * 1024)) "$@" >"$tmp/out" 2>"$tmp/err"
        rc=$?
    fi
    [[ $rc == 0 || $rc == 1 ]] || { echo "FAIL $name: exit $rc"; head -c 300 "$tmp/err"; failures=$((failures + 1)); }
}

# Each ends with a stream after the hostile object, which is left unread and counted raw.
python3 - "$tmp" <<'PY'
import sys
d, size = sys.argv[1], 20_000_000
tail = b"9 0 obj\n<< /Length 7 >>\nstream\n/JS (1)\nendstream\nendobj\n%%EOF\n"
files = {
    "array": b"1 0 obj\n[" + b"0 " * (size // 2) + b"]\nendobj\n",
    "dict": b"1 0 obj\n<<" + b"/a 1" * (size // 4) + b">>\nendobj\n",
    "small": b"".join(b"%d 0 obj\n[1 2 3 4 5 6 7 8]\nendobj\n" % n for n in range(10, size // 30)),
}
for name, body in files.items():
    open(f"{d}/{name}.pdf", "wb").write(b"%PDF-1.4\n" + body + tail)
PY

for name in array dict small; do
    f=$tmp/$name.pdf
    bounded "$name pdfcheck" "$cli" pdfcheck --keywords --decoded "$f"
    row=$(cat "$tmp/out")
    check "$name: raw and decoded /JS" "1 1" "$(cut -f18,38 <<<"$row" | tr '\t' ' ')"
    check "$name: the unread stream counts as failed" "1 0" "$(cut -f48,49 <<<"$row" | tr '\t' ' ')"
    check "$name: decoded obj as raw" "$(cut -f8 <<<"$row")" "$(cut -f28 <<<"$row")"
done
bounded "array pdfjs" "$cli" pdfjs --lang en "$tmp/array.pdf"
check "array pdfjs: its heading, then why the list is cut short" "=== $tmp/array.pdf: 0 JavaScript
=== reading stopped early (the parsed values' budget ran out): JavaScript beyond that point is not listed" \
    "$(cat "$tmp/out")"

# A normal file: nothing failed, its /JS stream seen decoded.
python3 - "$tmp/normal.pdf" <<'PY'
import sys, zlib
js = zlib.compress(b"/JS (app.alert(1))")
body = b"1 0 obj\n[" + b"0 " * 10000 + b"]\nendobj\n"
body += b"2 0 obj\n<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(js) + js + b"\nendstream\nendobj\n"
open(sys.argv[1], "wb").write(b"%PDF-1.4\n" + body + b"%%EOF\n")
PY
bounded "normal pdfcheck" "$cli" pdfcheck --keywords --decoded "$tmp/normal.pdf"
check "normal: raw and decoded /JS, failed, bombs" "0 1 0 0" "$(cut -f18,38,48,49 "$tmp/out" | tr '\t' ' ')"

[[ $failures == 0 ]]

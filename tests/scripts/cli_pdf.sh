#!/usr/bin/env bash
# korvane-cli pdfcheck and pdfscan: rows and their order, the three formats with their quoting
# and escapes, a missing file's row and exit code, and a folder that is not one.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
# The JSON checks read the output with python3 (scripts/packages.txt installs it).
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

tree=$tmp/tree
mkdir -p "$tree/sub"
printf '%%PDF-1.4\n1 0 obj\nendobj\n0000000000 65535 n\r\n' > "$tree/a.pdf"
printf '%%PDF-1.9 /JavaScript' > "$tree/sub/b,\"q\".PDF"
printf '%%PDF\x01\xff7' > "$tree/sub/c"$'\t'"x.pdf"
printf 'not a pdf' > "$tree/notes.txt"
# A literal backslash in a name and in the version bytes: written as \x5C, never as a bare "\x41".
mkdir -p "$tmp/bs"
printf '%%PDF\\x41 ' > "$tmp/bs/b\\x41.pdf"

# pdfscan: files of a folder before its subfolders; the last examined file is the top row.
out=$("$cli" pdfscan "$tree")
check "pdfscan exit" 0 $?
check "tsv heading" $'FileName\tVersion\tObject\tStream\tSize\tJavaScript\t检测结果\tPath' "$(head -n 1 <<<"$out")"
check "tsv rows" 4 "$(wc -l <<<"$out")"
check "tsv last row is the first file" $'a.pdf\tPDF-1.4\t1\t0\t1\t0x00\t正常\t'"$tree/a.pdf" "$(tail -n 1 <<<"$out")"
check "control bytes escaped in name and version" 1 \
    "$(grep -c $'^c\\\\x09x.pdf\tPDF\\\\x01\\\\xFF7\t' <<<"$out")"

csv=$("$cli" pdfscan "$tree" --format csv | tr -d '\r')
check "csv quoting" 1 "$(grep -c '^"b,""q"".PDF",版本未知,0,0,0,0x0a,可疑文件,"' <<<"$csv")"

json=$("$cli" pdfscan "$tree" --format json)
if command -v python3 >/dev/null; then
    got=$(python3 -c 'import json,sys; r=json.load(sys.stdin); print(len(r), r[-1]["FileName"], r[-1]["检测结果"], sorted(r[0].keys())[0])' <<<"$json")
    check "json" "3 a.pdf 正常 FileName" "$got"
fi

bs=$("$cli" pdfscan "$tmp/bs" | tail -n 1)
check "tsv backslash escaped" $'b\\x5Cx41.pdf\tPDF\\x5Cx41\t0\t0\t0\t0x00\t正常\t'"$tmp/bs/b\\x5Cx41.pdf" "$bs"
check "csv backslash escaped" 1 "$("$cli" pdfscan "$tmp/bs" --format csv | grep -c '^b\\x5Cx41.pdf,PDF\\x5Cx41,')"
if command -v python3 >/dev/null; then
    got=$("$cli" pdfscan "$tmp/bs" --format json | python3 -c 'import json,sys; r=json.load(sys.stdin)[0]; print(r["FileName"], r["Version"])')
    check "json backslash escaped once" 'b\x5Cx41.pdf PDF\x5Cx41' "$got"
fi

# pdfcheck: one row per file; a missing file keeps its row and makes the exit code 1 at the end.
err=$("$cli" pdfcheck "$tree/a.pdf" "$tmp/gone.pdf" "$tree/notes.txt" 2>&1 >"$tmp/rows")
check "pdfcheck exit" 1 $?
check "pdfcheck rows" $'a.pdf\tPDF-1.4\t1\t0\t1\t0x00\t正常\ngone.pdf\t\t\t\t\t\t\nnotes.txt\t\t\t\t\t\tPDF文件标识错' "$(cat "$tmp/rows")"
[[ "$err" == *"文件不存在！"* ]] || { echo "FAIL pdfcheck stderr: $err"; failures=$((failures + 1)); }

# A file that vanishes between the check's own test and the loader's: said once. A preloaded
# stat() removes the file right after the first look at it.
if command -v cc >/dev/null; then
    cat > "$tmp/vanish.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
int stat(const char* path, struct stat* info) {
    static int seen;
    int (*real)(const char*, struct stat*) = (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
    int result = real(path, info);
    const char* target = getenv("KORVANE_VANISH");
    if (target && !seen && strcmp(path, target) == 0) {
        seen = 1;
        unlink(path);
    }
    return result;
}
EOF
    if cc -shared -fPIC -o "$tmp/vanish.so" "$tmp/vanish.c" -ldl 2>/dev/null; then
        printf '%%PDF-1.4' > "$tmp/vanish.pdf"
        KORVANE_VANISH="$tmp/vanish.pdf" LD_PRELOAD="$tmp/vanish.so" ASAN_OPTIONS=verify_asan_link_order=0 \
            "$cli" pdfcheck "$tmp/vanish.pdf" >"$tmp/rows" 2>"$tmp/err"
        check "vanishing file exit" 1 $?
        check "vanishing file row" $'vanish.pdf\t\t\t\t\t\t' "$(cat "$tmp/rows")"
        check "vanishing file said once" 1 "$(grep -c '文件不存在！' "$tmp/err")"
    fi
fi

# A folder that cannot be opened (here: no descriptor left for it) is said on stderr, not dropped.
deep=$tmp/deep
for i in $(seq 1 30); do deep=$deep/d$i; done
mkdir -p "$deep"
printf '%%PDF-1.4' > "$deep/x.pdf"
(ulimit -n 20 && "$cli" pdfscan "$tmp/deep" >/dev/null 2>"$tmp/err")
check "unreadable folder said" 1 "$(grep -c '/: 无法读取文件夹!$' "$tmp/err")"

"$cli" pdfscan "$tmp/gone" >/dev/null 2>"$tmp/err"
check "pdfscan on a missing folder" 1 $?
check "pdfscan missing folder message" 1 "$(grep -c '请选择正确文件夹!' "$tmp/err")"
"$cli" pdfscan "$tree" --format xml >/dev/null 2>&1
check "unknown format is a usage error" 2 $?

[[ $failures -eq 0 ]] && echo "cli_pdf: all checks passed"
exit $((failures > 0))

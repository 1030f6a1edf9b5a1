#!/usr/bin/env bash
# korvane-cli pdfcheck and pdfscan: rows and their order, the three formats with their quoting
# and escapes, a missing file's row and exit code, folders and files that cannot be read, and a
# folder that is not one.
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

# pdfcheck: one row per file, named by the path as given; a missing file keeps its row and
# makes the exit code 1 at the end.
err=$("$cli" pdfcheck "$tree/a.pdf" "$tmp/gone.pdf" "$tree/notes.txt" 2>&1 >"$tmp/rows")
check "pdfcheck exit" 1 $?
check "pdfcheck rows" "$tree/a.pdf"$'\tPDF-1.4\t1\t0\t1\t0x00\t正常\n'"$tmp/gone.pdf"$'\t\t\t\t\t\t\n'"$tree/notes.txt"$'\t\t\t\t\t\tPDF文件标识错' "$(cat "$tmp/rows")"
# Two files of one name in two folders give two rows that tell them apart.
mkdir -p "$tmp/same1" "$tmp/same2"
printf '%%PDF-1.4' > "$tmp/same1/x.pdf"
printf '%%PDF-1.4' > "$tmp/same2/x.pdf"
check "pdfcheck same names" "$tmp/same1/x.pdf $tmp/same2/x.pdf" "$("$cli" pdfcheck "$tmp/same1/x.pdf" "$tmp/same2/x.pdf" | cut -f1 | tr '\n' ' ' | sed 's/ $//')"
check "pdfcheck relative path" "same1/x.pdf" "$(cd "$tmp" && "$cli" pdfcheck same1/x.pdf | cut -f1)"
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
        # With --keywords too: the table is counted on the check's bytes, no second read.
        for keywords in "" --keywords; do
            printf '%%PDF-1.4' > "$tmp/vanish.pdf"
            # shellcheck disable=SC2086
            KORVANE_VANISH="$tmp/vanish.pdf" LD_PRELOAD="$tmp/vanish.so" ASAN_OPTIONS=verify_asan_link_order=0 \
                "$cli" pdfcheck $keywords "$tmp/vanish.pdf" >"$tmp/rows" 2>"$tmp/err"
            check "vanishing file exit $keywords" 1 $?
            check "vanishing file row $keywords" "$tmp/vanish.pdf"$'\t\t\t\t\t\t'"${keywords:+$(printf '\t%.0s' {1..20})}" "$(cat "$tmp/rows")"
            check "vanishing file said once $keywords" 1 "$(grep -c '文件不存在！' "$tmp/err")"
        done
    fi
fi

# A folder that cannot be opened (here: no descriptor left for it) is said on stderr, not
# dropped, and the exit code is 1. A comb: each level keeps its folder open while its second
# subfolder still waits. One thread: several open a level's subfolders side by side, so that
# the level is let go sooner and the comb may well fit.
deep=$tmp/deep
for i in $(seq 1 30); do mkdir -p "$deep/a$i" "$deep/b$i"; deep=$deep/a$i; done
printf '%%PDF-1.4' > "$deep/x.pdf"
(ulimit -n 20 && "$cli" pdfscan "$tmp/deep" --threads 1 >/dev/null 2>"$tmp/err")
check "unreadable folder exit" 1 $?
[[ $(grep -c '/: 无法读取文件夹!$' "$tmp/err") -ge 1 ]] || { echo "FAIL unreadable folder said: $(cat "$tmp/err")"; failures=$((failures + 1)); }

# Every row is printed; each file that cannot be read is said on stderr; the exit code is 1.
probs=$tmp/probs
mkdir -p "$probs"
printf '%%PDF-1.4' > "$probs/good.pdf"
mkfifo "$probs/pipe.pdf"
ln -s "$tmp/nothing" "$probs/gone.pdf"
"$cli" pdfscan "$probs" >"$tmp/rows" 2>"$tmp/err"
check "file problems exit" 1 $?
check "file problems rows" 4 "$(wc -l <"$tmp/rows")"
check "special file said" "$probs/pipe.pdf: 不是普通文件!" "$(grep pipe "$tmp/err")"
check "dangling link said" "$probs/gone.pdf: 文件不存在！" "$(grep gone "$tmp/err")"
"$cli" pdfscan "$probs" --format json >"$tmp/rows" 2>/dev/null
check "file problems exit (json)" 1 $?
"$cli" pdfcheck "$probs/pipe.pdf" >"$tmp/rows" 2>"$tmp/err"
check "pdfcheck special exit" 1 $?
check "pdfcheck special said" "$probs/pipe.pdf: 不是普通文件!" "$(cat "$tmp/err")"
check "pdfcheck special row" "$probs/pipe.pdf"$'\t\t\t\t\t\t' "$(cat "$tmp/rows")"
rm "$probs/pipe.pdf" "$probs/gone.pdf"
"$cli" pdfscan "$probs" >/dev/null 2>"$tmp/err"
check "no problems exit" 0 $?
check "no problems said" "" "$(cat "$tmp/err")"

"$cli" pdfscan "$tmp/gone" >/dev/null 2>"$tmp/err"
check "pdfscan on a missing folder" 1 $?
check "pdfscan missing folder message" 1 "$(grep -c '请选择正确文件夹!' "$tmp/err")"
"$cli" pdfscan "$tree" --format xml >/dev/null 2>&1
check "unknown format is a usage error" 2 $?

# Output that cannot be written: every format, both commands, a full device and a closed stdout.
# Exit 1 with a message, never 0 with a cut row.
for args in "pdfscan $tree" "pdfscan $tree --format csv" "pdfscan $tree --format json" "pdfcheck $tree/a.pdf"; do
    # shellcheck disable=SC2086
    "$cli" $args >/dev/full 2>"$tmp/err"
    check "$args to a full device: exit" 1 $?
    check "$args to a full device: said" 1 "$(grep -c 'writing the output failed' "$tmp/err")"
    # shellcheck disable=SC2086
    "$cli" $args >&- 2>/dev/null
    check "$args to a closed stdout: exit" 1 $?
done

# csv only: a cell a spreadsheet would run as a formula begins with "'"; tsv and json keep it.
mkdir -p "$tmp/formula"
for name in '=HYPERLINK(1).pdf' '+1.pdf' '-1.pdf' '@SUM(1).pdf' 'plain=.pdf'; do
    printf '%%PDF-1.4' > "$tmp/formula/$name"
done
csv=$("$cli" pdfscan "$tmp/formula" --format csv | tr -d '\r' | cut -d, -f1 | sort | tr '\n' ' ')
check "csv formula cells prefixed" "'+1.pdf '-1.pdf '=HYPERLINK(1).pdf '@SUM(1).pdf FileName plain=.pdf " "$csv"
check "tsv formula cells as they are" 1 "$("$cli" pdfscan "$tmp/formula" | grep -c '^=HYPERLINK(1).pdf'$'\t')"
check "csv prefix said in --help" 1 "$("$cli" pdfscan --help | grep -c "leading '")"

# Line and paragraph separators, bidirectional controls and the byte order mark are escaped in
# every format: a reader splitting lines on them gets no extra row, a right-to-left override
# cannot turn a name around.
mkdir -p "$tmp/uni"
printf '%%PDF-1.4' > "$tmp/uni/a"$'\u2028'"b"$'\u202e'"fdp.exe"$'\ufeff'"x"$'\u2069'".pdf"
want='a\xE2\x80\xA8b\xE2\x80\xAEfdp.exe\xEF\xBB\xBFx\xE2\x81\xA9.pdf'
check "tsv unicode controls escaped" "$want" "$("$cli" pdfscan "$tmp/uni" | tail -n 1 | cut -f1)"
check "csv unicode controls escaped" "$want" "$("$cli" pdfscan "$tmp/uni" --format csv | tail -n 1 | cut -d, -f1)"
check "pdfcheck unicode controls escaped" "$tmp/uni/$want" "$("$cli" pdfcheck "$tmp/uni/"*.pdf | cut -f1)"
if command -v python3 >/dev/null; then
    got=$("$cli" pdfscan "$tmp/uni" --format json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["FileName"])')
    check "json unicode controls escaped" "$want" "$got"
fi

[[ $failures -eq 0 ]] && echo "cli_pdf: all checks passed"
exit $((failures > 0))

#!/usr/bin/env bash
# korvane-cli's language: the PDF commands' headings, verdicts and messages in English under an
# en* locale or --lang en, the program's own texts under zh*, C, POSIX and no locale, and JSON
# the same in both.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

run() {  # run LOCALE ARGS...: korvane-cli with only LOCALE (e.g. LANG=C) set
    local locale=$1
    shift
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG $locale "$cli" "$@" 2>&1
}

mkdir -p "$tmp/d"
printf '%%PDF-1.4\n1 0 obj\nendobj\n/JavaScript\n' >"$tmp/d/a.pdf"
printf 'not a pdf' >"$tmp/d/b.pdf"

zh=$(run "" pdfscan "$tmp/d")
check "own texts without a locale" "FileName	Version	Object	Stream	Size	JavaScript	检测结果	Path
a.pdf	PDF-1.4	1	0	0	0x19	可疑文件	$tmp/d/a.pdf
b.pdf						PDF文件标识错	$tmp/d/b.pdf" "$(echo "$zh" | LC_ALL=C sort)"
for locale in LANG=C LANG=POSIX LANG=C.UTF-8 LANG=zh_CN.UTF-8 LC_MESSAGES=zh_TW "LANGUAGE=zh LANG=en_US"; do
    check "own texts under $locale" "$zh" "$(run "$locale" pdfscan "$tmp/d")"
done
check "--lang zh over an English locale" "$zh" "$(run LANG=en_US.UTF-8 pdfscan "$tmp/d" --lang zh)"

en=$(run LANG=en_US.UTF-8 pdfscan "$tmp/d")
check "English under en_US" "FileName	Version	Object	Stream	Size	JavaScript	Result	Path
a.pdf	PDF-1.4	1	0	0	0x19	Suspicious	$tmp/d/a.pdf
b.pdf						Bad PDF signature	$tmp/d/b.pdf" "$(echo "$en" | LC_ALL=C sort)"
check "LC_MESSAGES before LANG" "$en" "$(run "LC_MESSAGES=en_GB LANG=zh_CN" pdfscan "$tmp/d")"
check "--lang en before the locale" "$en" "$(run LANG=C --lang en pdfscan "$tmp/d")"
check "csv heading" "FileName,Version,Object,Stream,Size,JavaScript,Result" \
    "$(run "" pdfscan "$tmp/d" --lang en --format csv | head -1 | cut -d, -f1-7)"

check "json the same in both" "$(run LANG=C pdfscan "$tmp/d" --format json)" \
    "$(run LANG=en_US pdfscan "$tmp/d" --format json)"
check "json keeps its keys and values" 1 "$(run LANG=en_US pdfscan "$tmp/d" --format json | grep -c '"检测结果": "可疑文件"')"

check "message in English" "$tmp/none.pdf: The file does not exist!" \
    "$(run LANG=en_US pdfcheck "$tmp/none.pdf" | tail -1)"
check "message in the program's texts" "$tmp/none.pdf: 文件不存在！" \
    "$(run LANG=C pdfcheck "$tmp/none.pdf" | tail -1)"
expect_exit "unknown --lang" 2 "--lang" --lang fr pdfcheck "$tmp/d/a.pdf"

[[ $failures -eq 0 ]] || { echo "$failures checks failed"; exit 1; }
echo "cli_lang: all checks passed"

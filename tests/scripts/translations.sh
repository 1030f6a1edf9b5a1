#!/usr/bin/env bash
# translations.sh: every Chinese text in the sources has an English translation in
# res/translations/korvane_en.ts, with the same placeholders; and the check names a text that
# has none. Exit code 77 (a skip) when python3 is missing.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: python3 is not installed"
    exit 77
fi
source "$root/tests/scripts/common.bash"
script=$root/scripts/translations.py
ts=$root/res/translations/korvane_en.ts

out=$(python3 "$script" check "$ts" "$root" 2>&1)
rc=$?
check "the tree's texts are all translated" 0 $rc
[[ $rc -eq 0 ]] || echo "$out"

# A small tree: one text translated, one missing, one whose translation lost its placeholder,
# a font name and a comment that are not texts.
mkdir -p "$tmp/tree/res" "$tmp/tree/pe"
cat > "$tmp/tree/res/a.cpp" <<'CPP'
// "注释" is a comment
constexpr char kA[] = "正常";
constexpr char kFont[] = "宋体";
constexpr char kB[] = "新的"
                      "文字";
CPP
cat > "$tmp/tree/pe/b.h" <<'CPP'
inline constexpr char kC[] = "%d 个文件";
CPP
cat > "$tmp/t.ts" <<'TS'
<?xml version="1.0" encoding="utf-8"?>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
<name>korvane</name>
<message><source>正常</source><translation>Normal</translation></message>
<message><source>%d 个文件</source><translation>some files</translation></message>
</context>
</TS>
TS
out=$(python3 "$script" check "$tmp/t.ts" "$tmp/tree" 2>&1)
check "exit code with faults" 1 $?
check "faults named with their places" \
'pe/b.h:1: the translation of "%d 个文件" has the placeholders [], the text ['"'"'%d'"'"']
res/a.cpp:4: no English translation of "新的文字"' "$(echo "$out" | head -2)"

# add appends the missing text as one unfinished line; filled in, the check passes.
python3 "$script" add "$tmp/t.ts" "$tmp/tree" >/dev/null
check "added line" '<message><source>新的文字</source><translation type="unfinished"></translation></message>' \
    "$(grep -F '新的文字' "$tmp/t.ts")"
sed -i 's|<translation type="unfinished"></translation>|<translation>New text</translation>|; s|some files|%d files|' "$tmp/t.ts"
python3 "$script" check "$tmp/t.ts" "$tmp/tree" >/dev/null
check "passes once translated" 0 $?

[[ $failures -eq 0 ]] || { echo "$failures checks failed"; exit 1; }
echo "translations: all checks passed"

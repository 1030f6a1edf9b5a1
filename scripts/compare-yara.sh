#!/usr/bin/env bash
# compare-yara.sh KORVANE_CLI [RULES...]: korvane-cli yara beside the yara command line (the same
# libyara) with the same rules over Debian's Wine DLLs and EXEs (libwine, both architectures) and
# the PDF files of the fuzz corpus. Compares, and prints every difference of:
#   1. the (file, rule) matches;
#   2. the (file, rule, string, offset) hits;
#   3. the whole text of --strings / -s on one thread, line for line (the data as printed).
# Default rules: scripts/yara-rules/*.yar. Exit 0 when all three agree, 1 on a difference,
# 77 when yara or the files are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:?usage: compare-yara.sh path/to/korvane-cli [RULES...]}
shift
rules=("$@")
[[ ${#rules[@]} -gt 0 ]] || rules=("$root"/scripts/yara-rules/*.yar)
command -v yara >/dev/null || { echo "compare-yara: the yara command line is not installed" >&2; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for arch in amd64 i386; do
    dpkg -L "libwine:$arch" 2>/dev/null | grep -iE '\.(dll|exe)$' || true
done >"$work/files"
find "$root/fuzz/corpus" "$root/tests" -type f -iname '*.pdf' >>"$work/files" 2>/dev/null || true
count=$(wc -l <"$work/files")
[[ $count -gt 0 ]] || { echo "compare-yara: no files (is libwine installed?)" >&2; exit 77; }
echo "compare-yara: $count files, rules: ${rules[*]##*/}"

mapfile -t files <"$work/files"
rule_args=()
for r in "${rules[@]}"; do rule_args+=(--rules "$r"); done

# yara -s prints "RULE PATH" and under it "0xOFFSET:$id: data"; both become tab-separated keys.
yara_keys() {
    awk '/^0x[0-9a-f]+:\$/ { split($0, p, ":"); print path "\t" rule "\t" p[2] "\t" p[1]; next }
         { rule = $1; path = substr($0, length($1) + 2); print path "\t" rule > "/dev/stderr" }' \
        2>"$work/yara.pairs" >"$work/yara.hits"
}

yara -w -N -s -p 1 "${rules[@]}" --scan-list "$work/files" >"$work/yara.text" 2>"$work/yara.err" || true
yara_keys <"$work/yara.text"
"$cli" yara "${rule_args[@]}" --threads 1 --strings "${files[@]}" >"$work/ours.text" 2>"$work/ours.err" || true
"$cli" yara "${rule_args[@]}" --strings --format tsv "${files[@]}" 2>/dev/null |
    awk -F'\t' '{ print $1 "\t" $2 > "/dev/stderr"; if ($5 != "") print $1 "\t" $2 "\t" $5 "\t" $6 }' \
        2>"$work/ours.pairs.raw" >"$work/ours.hits"
sort -u "$work/ours.pairs.raw" >"$work/ours.pairs"
sort -u -o "$work/yara.pairs" "$work/yara.pairs"
sort -o "$work/yara.hits" "$work/yara.hits"
sort -o "$work/ours.hits" "$work/ours.hits"

status=0
report() {  # name, yara's file, ours
    local n_yara n_ours
    n_yara=$(wc -l <"$2")
    n_ours=$(wc -l <"$3")
    if cmp -s "$2" "$3"; then
        echo "  $1: same ($n_ours)"
    else
        echo "  $1: DIFFERENT (yara $n_yara, korvane $n_ours); first differences (< yara, > korvane):"
        diff "$2" "$3" | grep '^[<>]' | head -20 | sed 's/^/    /'
        status=1
    fi
}
report "(file, rule) matches" "$work/yara.pairs" "$work/ours.pairs"
report "(file, rule, string, offset) hits" "$work/yara.hits" "$work/ours.hits"
report "text of -s on one thread" "$work/yara.text" "$work/ours.text"
if [[ -s $work/yara.err || -s $work/ours.err ]]; then
    echo "  messages: yara $(wc -l <"$work/yara.err") lines, korvane $(wc -l <"$work/ours.err") lines"
    head -5 "$work/yara.err" | sed 's/^/    yara: /'
    head -5 "$work/ours.err" | sed 's/^/    korvane: /'
fi
exit $status

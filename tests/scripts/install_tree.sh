#!/usr/bin/env bash
# Installs the build beside korvane-cli into a scratch DESTDIR and checks the tree: both programs
# answer --version, the desktop entry and the AppStream metainfo validate and point at files that
# are there, the manual pages render with man -l, name every subcommand (in the summary too) and
# have EXIT STATUS and EXAMPLES, and the bash completion loads and completes subcommands,
# options, choices and file names (and no file names for values that are none).
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
build=$(cd "$(dirname "$cli")" && pwd)
for tool in desktop-file-validate appstreamcli man help2man; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$build/korvane" ] || { echo "SKIP: the GUI was not built"; exit 77; }

root=$tmp/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1
check "cmake --install" 0 $?
usr=$root/usr
installed=$(cd "$root" && find . -type f | sort)
check "installed files" "./usr/bin/korvane
./usr/bin/korvane-cli
./usr/share/applications/korvane.desktop
./usr/share/bash-completion/completions/korvane-cli
./usr/share/doc/korvane/changelog.gz
./usr/share/doc/korvane/copyright
./usr/share/icons/hicolor/scalable/apps/korvane.svg
./usr/share/korvane/translations/korvane_en.qm
./usr/share/man/man1/korvane-cli.1.gz
./usr/share/man/man1/korvane.1.gz
./usr/share/metainfo/io.github.korvane.Korvane.metainfo.xml" "$installed"

check "korvane --version" "korvane 1.0" "$("$usr/bin/korvane" --version 2>&1)"
"$usr/bin/korvane" --lang fr >/dev/null 2>&1
check "korvane --lang fr is a usage error" 2 $?
check "korvane-cli --version" "korvane-cli 1.0" "$("$usr/bin/korvane-cli" --version 2>&1)"

# The desktop entry and the metainfo: valid, and what they name is installed.
desktop=$usr/share/applications/korvane.desktop
desktop-file-validate "$desktop" >"$tmp/validate.log" 2>&1
check "desktop-file-validate" "0" "$?"
check "desktop-file-validate says no error" "" "$(grep -E 'error|warning' "$tmp/validate.log")"
field() { sed -n "s/^$1=//p" "$desktop"; }
check "Exec" "korvane %f" "$(field Exec)"
check "Icon file" "yes" "$([ -f "$usr/share/icons/hicolor/scalable/apps/$(field Icon).svg" ] && echo yes)"
check "Categories: one main category" "Development;" "$(field Categories)"
check "MimeType" "application/pdf;application/x-msdownload;application/octet-stream;" "$(field MimeType)"
check "Chinese comment" "yes" "$(field 'Comment\[zh_CN\]' | grep -q 'PDF文件分析辅助工具' && echo yes)"
metainfo=$usr/share/metainfo/io.github.korvane.Korvane.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.log" 2>&1
check "appstreamcli validate" "0" "$?"
check "metainfo id: ours, in reverse DNS" "io.github.korvane.Korvane" \
    "$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")"
check "metainfo licence" "MIT" "$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' "$metainfo")"
check "metainfo launches the installed entry" "korvane.desktop" \
    "$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"

# The manual pages render without warnings; korvane-cli's names every subcommand its --help lists.
subcommands=$("$usr/bin/korvane-cli" --help | sed -n '/^Subcommands:$/,/^[^ ]/{s/^  \([^ ][^ ]*\).*/\1/p}')
check "some subcommands" "yes" "$([ -n "$subcommands" ] && echo yes)"
for page in korvane korvane-cli; do
    text=$(MANWIDTH=100 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>"$tmp/man.err")
    check "man -l $page" "0" "$?"
    check "man -l $page warnings" "" "$(cat "$tmp/man.err")"
    check "man $page NAME" "yes" "$(grep -q "^NAME" <<<"$text" && grep -Eq "^       $page +- " <<<"$text" && echo yes)"
    check "man $page version" "yes" "$(grep -q "^$page 1.0 " <<<"$text" && echo yes)"
done
text=$(MANWIDTH=100 man -l "$usr/share/man/man1/korvane-cli.1.gz" 2>/dev/null)
name_line=$(sed -n '/^NAME$/,/^[A-Z]/p' <<<"$text" | tr -s ' \n' ' ')
for sub in $subcommands; do
    check "man korvane-cli: $sub" "yes" "$(grep -q "^   $sub\$" <<<"$text" && grep -q "Usage: korvane-cli $sub" <<<"$text" && echo yes)"
    check "man korvane-cli summary names $sub" "yes" "$([[ $name_line == *" $sub"[,\ ]* ]] && echo yes)"
done
for section in "EXIT STATUS" EXAMPLES; do
    check "man korvane-cli: $section" "yes" "$(grep -q "^$section\$" <<<"$text" && echo yes)"
done
for page in korvane korvane-cli; do
    see_also=$(MANWIDTH=100 man -l "$usr/share/man/man1/$page.1.gz" 2>/dev/null | sed -n '/^SEE ALSO$/,/^[A-Z]/p')
    check "man $page: no see-also to itself" "no" "$(grep -q "$page(1)" <<<"$see_also" && echo yes || echo no)"
done

# The completion loads in bash and completes from the installed program's own --help.
files=$tmp/files
mkdir -p "$files/sub dir"
touch "$files/a report.pdf" "$files/b.bin"
completions=$(PATH="$usr/bin:$PATH" bash --norc --noprofile -c '
    source "$1" || exit 1
    complete -p korvane-cli || exit 1
    comp() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _korvane_cli; printf "%s|" "${COMPREPLY[@]}"; echo; }
    comp korvane-cli ""
    comp korvane-cli pdfscan --format ""
    comp korvane-cli disasm --p
    comp korvane-cli pdfscan "$2/"
    comp korvane-cli pdfcheck "$2/a"
    comp korvane-cli xor --width ""
    comp korvane-cli disasm --hex "$2/"
    comp korvane-cli disasm --start "$2/"
    comp korvane-cli xor "$2/b.bin" --output "$2/a"
    comp korvane-cli pdfcheck --files-from "$2/a"
' bash "$usr/share/bash-completion/completions/korvane-cli" "$files" 2>&1)
check "completion loads" "0" "$?"
mapfile -t lines <<<"$completions"
check "complete -p" "complete -o filenames -F _korvane_cli korvane-cli" "${lines[0]}"
check "subcommands" "$(printf '%s|' $subcommands)" "${lines[1]}"
check "--format choices" "tsv|csv|json|" "${lines[2]}"
check "options" "--pe|" "${lines[3]}"
check "folders for pdfscan" "$files/sub dir|" "${lines[4]}"
check "files for pdfcheck" "$files/a report.pdf|" "${lines[5]}"
check "xor --width: its three widths" "1|2|4|" "${lines[6]}"
check "--hex: no file names" "|" "${lines[7]}"
check "--start: no file names" "|" "${lines[8]}"
check "xor --output: file names" "$files/a report.pdf|" "${lines[9]}"
check "pdfcheck --files-from: file names" "$files/a report.pdf|" "${lines[10]}"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; cat "$tmp/install.log"; exit 1; }
echo "install tree: all checks passed"

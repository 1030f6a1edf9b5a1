#!/usr/bin/env bash
# make-manpage.sh PROGRAM NAME SUMMARY OUT: writes the manual page OUT (section 1) for PROGRAM
# from its own --help and --version, with help2man. Subcommands listed under "Subcommands:"
# get a section each, made from their own --help, so a new one appears without a change here.
# The program is run as NAME (its usage lines then read "Usage: NAME ...", not the build path).
# The summary is followed by the names of the subcommands; sections of NAME.h2m beside this
# script (EXIT STATUS, EXAMPLES) are added; SEE ALSO names the other program's page.
set -euo pipefail
program=$(realpath "$1")
name=$2
summary=$3
out=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#!/usr/bin/env bash\nexec -a %q %q "$@"\n' "$name" "$program" >"$work/$name"  # exec -a: bash
chmod +x "$work/$name"

# Help text as roff: backslashes escaped, lines kept as they are.
as_roff() { sed -e 's/\\/\\e/g' -e 's/^[.'\'']/\\\&&/'; }

include="$work/include.h2m"
case $name in
korvane) printf '[SEE ALSO]\nkorvane-cli(1)\n' >"$include" ;;
*) printf '[SEE ALSO]\nkorvane(1)\n' >"$include" ;;
esac
extra=$(dirname "$0")/$name.h2m
[[ -f $extra ]] && cat "$extra" >>"$include"
subcommands=$("$work/$name" --help | sed -n '/^Subcommands:$/,/^[^ ]/{s/^  \([^ ][^ ]*\).*/\1/p}')
if [[ -n $subcommands ]]; then
    summary="$summary: $(printf '%s\n' $subcommands | paste -sd, - | sed 's/,/, /g')"
    printf '[SUBCOMMANDS]\n' >>"$include"
    for sub in $subcommands; do
        printf '.SS %s\n.nf\n' "$sub" >>"$include"
        "$work/$name" "$sub" --help | as_roff >>"$include"
        printf '.fi\n' >>"$include"
    done
fi

help2man --no-info --section=1 --name="$summary" --include="$include" --output="$out" "$work/$name"

# bash completion for korvane-cli.
# Subcommands, options, option choices and positionals are read from the program's own --help
# each time, so a new subcommand or option completes without a change here. An option's value
# completes as a file name only where the help calls it one (PATH, FILE; DIR for folders): a
# --hex or --start value is no file.

# Prints the lines of one section ("Subcommands:", "Options:", "Positionals:") of a help text,
# without their two-blank indent; continuation lines are left out.
_korvane_cli_section() {
    local section=$1 help=$2 line in=0
    while IFS= read -r line; do
        if [[ $line == "$section" ]]; then
            in=1
        elif [[ $line != " "* ]]; then
            in=0
        elif ((in)) && [[ $line == "  "[!\ ]* ]]; then
            printf '%s\n' "${line:2}"
        fi
    done <<<"$help"
}

_korvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local prog=${COMP_WORDS[0]} help line word i
    COMPREPLY=()

    local -a subs=()
    help=$("$prog" --help 2>/dev/null) || return 0
    while IFS= read -r line; do
        [[ -n $line ]] && subs+=("${line%% *}")
    done < <(_korvane_cli_section "Subcommands:" "$help")

    # The subcommand is the first word that names one; its help describes what follows.
    local sub=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        for word in "${subs[@]}"; do
            if [[ ${COMP_WORDS[i]} == "$word" ]]; then
                sub=$word
                break 2
            fi
        done
    done
    if [[ -n $sub ]]; then
        help=$("$prog" "$sub" --help 2>/dev/null) || return 0
    fi

    # Options: "-h,--help  text", "--start TEXT  text", "--format TEXT:{tsv,csv,json}",
    # "--width UINT:{1,2,4}=1" (a default after the choices).
    local -a options=()
    local names kind choices takes_value=""
    while IFS= read -r line; do
        names=${line%% *}
        kind=""
        choices=""
        if [[ ${line#"$names"} =~ ^\ ([A-Z]+)(:\{([^}]*)\})?(=[^ ]*)?(\ |$) ]]; then
            kind=${BASH_REMATCH[1]}
            choices=${BASH_REMATCH[3]}
        fi
        IFS=, read -r -a names <<<"$names"
        for word in "${names[@]}"; do
            options+=("$word")
            if [[ $word == "$prev" && -n $kind ]]; then
                takes_value=$kind
                [[ -n $choices ]] && takes_value="{${choices//,/ }}"
            fi
        done
    done < <(_korvane_cli_section "Options:" "$help")

    if [[ -n $takes_value ]]; then
        case $takes_value in
        "{"*) takes_value=${takes_value#\{} && mapfile -t COMPREPLY < <(compgen -W "${takes_value%\}}" -- "$cur") ;;
        PATH | FILE) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        DIR) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
        *) ;;  # a number, a text, hex bytes: nothing to offer
        esac
        return 0
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
        return 0
    fi
    if [[ -z $sub ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${subs[*]}" -- "$cur")
        return 0
    fi
    # Positionals: a folder where the help names one (DIR), files otherwise.
    local positionals
    positionals=$'\n'$(_korvane_cli_section "Positionals:" "$help")
    if [[ $positionals == *$'\n'DIR\ * ]]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}

complete -o filenames -F _korvane_cli korvane-cli

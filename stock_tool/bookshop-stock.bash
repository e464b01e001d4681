# bash completion for bookshop-stock: its commands, their options, the options' values and
# files. Everything is read from the program's own help, so a new command or option completes
# as soon as the program has it.

# The label column of one section of a help text ("Commands", "Options", "Arguments").
_bookshop_stock_section() {
    local help=$1 title=$2
    awk -v title="$title:" '
        $0 == title { inside = 1; next }
        inside && /^  / { sub(/^  /, ""); sub(/   .*/, ""); print; next }
        inside { exit }' <<<"$help"
}

# Completes what the word at the cursor can be.
_bookshop_stock() {
    local current=${COMP_WORDS[COMP_CWORD]}
    local previous=${COMP_WORDS[COMP_CWORD - 1]}
    # --format=json: bash splits the word at "=".
    if [[ $current == = ]]; then
        current=
    elif [[ $previous == = && $COMP_CWORD -ge 2 ]]; then
        previous=${COMP_WORDS[COMP_CWORD - 2]}
    else
        [[ $previous == -* && $current != -* ]] || previous=
    fi

    # The command is the first word that is neither an option nor an option's value.
    local command= index
    for ((index = 1; index < COMP_CWORD; ++index)); do
        case ${COMP_WORDS[index]} in
            --file) ((++index)) ;;
            -* | =) ;;
            *)
                command=${COMP_WORDS[index]}
                break
                ;;
        esac
    done

    local help
    help=$("${COMP_WORDS[0]}" ${command:+"$command"} --help 2>/dev/null) || return 0
    local options
    options=$(_bookshop_stock_section "$help" Options)
    # Also the tool's own options (--file), which may follow the command.
    [ -z "$command" ] ||
        options+=$'\n'$(_bookshop_stock_section "$("${COMP_WORDS[0]}" --help 2>/dev/null)" Options)

    # The value of the option before the cursor: a choice of words, or a file.
    if [ -n "$previous" ]; then
        local label value=
        while IFS= read -r label; do
            [[ " ${label//,/} " == *" $previous "* ]] || continue
            value=${label##* }
            [[ $value == -* ]] && value=
            break
        done <<<"$options"
        if [[ $value == *"|"* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${value//|/ }" -- "$current")
            return 0
        elif [ -n "$value" ]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$current")
            return 0
        fi
    fi

    local words
    if [[ $current == -* ]]; then
        words=$(grep -o -- '-[-a-z]*' <<<"$options" | awk '!seen[$0]++')
    elif [ -z "$command" ]; then
        words=$(_bookshop_stock_section "$help" Commands)
    elif [ -n "$(_bookshop_stock_section "$help" Arguments)" ]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
        return 0
    fi
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$current")
    return 0
}

complete -F _bookshop_stock bookshop-stock

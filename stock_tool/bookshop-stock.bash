# bash completion for bookshop-stock: its commands, their options, the options' values and
# files. Everything is read from the program's own help, so a new command or option completes
# as soon as the program has it.

# The label column of one section of a help text ("Commands", "Options", "Arguments"): the
# lines indented by two blanks (a description's next lines are indented further).
_bookshop_stock_section() {
    local help=$1 title=$2
    awk -v title="$title:" '
        $0 == title { inside = 1; next }
        inside && /^  [^ ]/ { sub(/^  /, ""); sub(/   .*/, ""); print; next }
        inside && /^   / { next }
        inside { exit }' <<<"$help"
}

# The value the option NAME takes, as the labels of OPTIONS (an Options section) name it:
# "csv|json", "FILE"; nothing for a flag or an option they do not have.
_bookshop_stock_value() {
    local options=$1 name=$2 label value
    while IFS= read -r label; do
        [[ " ${label//,/} " == *" $name "* ]] || continue
        value=${label##* }
        [[ $value == -* ]] || printf '%s\n' "$value"
        return 0
    done <<<"$options"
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

    local help options
    help=$("${COMP_WORDS[0]}" --help 2>/dev/null) || return 0
    options=$(_bookshop_stock_section "$help" Options)

    # The command is the first word that is neither an option nor an option's value (the
    # word after the option, or after its "="); after a "--" every word is an operand.
    local command= index options_ended=
    for ((index = 1; index < COMP_CWORD; ++index)); do
        case ${COMP_WORDS[index]} in
            --)
                if [ -z "$command" ]; then
                    command=${COMP_WORDS[index + 1]}
                    ((index + 1 < COMP_CWORD)) || command=
                fi
                options_ended=1
                break
                ;;
            -*)
                if [ -n "$(_bookshop_stock_value "$options" "${COMP_WORDS[index]}")" ]; then
                    [[ ${COMP_WORDS[index + 1]} == = ]] && ((++index))
                    ((++index))
                fi
                ;;
            =) ;;
            *)
                [ -n "$command" ] || command=${COMP_WORDS[index]}
                ;;
        esac
    done

    if [ -n "$command" ]; then
        local tool_options=$options
        help=$("${COMP_WORDS[0]}" "$command" --help 2>/dev/null) || return 0
        # Also the tool's own options (--file), which may follow the command.
        options=$(_bookshop_stock_section "$help" Options)$'\n'$tool_options
    fi

    # The value of the option before the cursor: a choice of words, or a file.
    if [ -n "$previous" ]; then
        local value
        value=$(_bookshop_stock_value "$options" "$previous")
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
    if [[ $current == -* && -z $options_ended ]]; then
        words=$(grep -o -- '-[-a-z]*' <<<"$options" | awk '!seen[$0]++')
    elif [ -z "$command" ]; then
        words=$(_bookshop_stock_section "$help" Commands)
    elif [ "$command" = help ]; then
        words=$(_bookshop_stock_section "$("${COMP_WORDS[0]}" --help 2>/dev/null)" Commands)
    elif [ -n "$(_bookshop_stock_section "$help" Arguments)" ]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
        return 0
    fi
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$current")
    return 0
}

complete -F _bookshop_stock bookshop-stock

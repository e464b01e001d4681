#!/usr/bin/env bash
# The installed bash completion of bookshop-stock, run as bash runs it on a Tab: commands,
# options, --format's values and files, and every command the installed program has.
source "$(dirname "$0")/lib.sh"

install_into_destdir
root=$DESTDIR_PATH$PREFIX
completion=$root/share/bash-completion/completions/bookshop-stock
[ -f "$completion" ] || fail "no completion installed at $completion"

mkdir "$SCRATCH/shop"
touch "$SCRATCH/shop/stock.csv" "$SCRATCH/shop/stock.json"

# What a Tab offers after the words given (the last one is the word being typed), one a line.
offered() {
    (
        cd "$SCRATCH/shop" || exit 1
        PATH=$root/bin:$PATH
        # shellcheck source=/dev/null
        source "$completion"
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _bookshop_stock
        printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
    )
}

expect_offered() {
    local expected=$1
    shift
    local got
    got=$(offered "$@")
    [ "$got" = "$(printf '%b' "$expected")" ] ||
        fail "after '$*' the completion offers $(printf %q "$got"), not $(printf %q "$(printf '%b' "$expected")")"
}

expect_offered 'export' bookshop-stock ex
expect_offered '--format' bookshop-stock export --fo
expect_offered 'csv\njson' bookshop-stock export --format ''
expect_offered 'json' bookshop-stock export -f j
expect_offered 'json' bookshop-stock export --format = j
expect_offered 'stock.csv\nstock.json' bookshop-stock export --output st
expect_offered 'stock.csv\nstock.json' bookshop-stock import --replace st
expect_offered 'stock.csv\nstock.json' bookshop-stock --file st
expect_offered 'list' bookshop-stock --file stock.csv li
expect_offered 'list' bookshop-stock --file = stock.csv li
expect_offered '--dry-run' bookshop-stock repair --d
expect_offered '--file' bookshop-stock list --fi
# After "--" every word is an operand: a file, never an option.
expect_offered '' bookshop-stock import -- --re
expect_offered 'stock.csv\nstock.json' bookshop-stock import -- st
expect_offered 'list' bookshop-stock -- li
expect_offered 'import' bookshop-stock help im

# Every command the program lists in its help, and nothing else, is offered for an empty word.
commands=$("$root/bin/bookshop-stock" --help | awk '/^Commands:/ { on = 1; next }
    on && /^  [^ ]/ { print $1; next } on && /^   / { next } on { exit }' | LC_ALL=C sort)
[ -n "$commands" ] || fail "bookshop-stock --help lists no commands"
expect_offered "$commands" bookshop-stock ''
echo "PASS"

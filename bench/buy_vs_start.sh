#!/bin/bash
# Buy of one record onto stocks of growing size, timed against the program's start-up alone:
# what Buy adds (opening and locking the stock, the append) should not grow with the stock.
#
# And a whole Buy beside the sqlite3 shell's durable INSERT.
#
# Usage: bench/buy_vs_start.sh [path/to/bookshop]   (RUNS=n runs each, best kept;
# COUNTS="10000 ..." the stock sizes in records)
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
start_bench "$@"

# The silent key wait, then "no" at the continue prompt.
buy_one() { run_program '  1\nnew by 5\n n\n' 0; }
restore() { cp pristine book; }

printf '%-9s %9s %9s %9s %9s %9s\n' records "MB" "start ms" "buy ms" "buy-start" "max RSS"
for count in $counts; do
    make_stock book "$count" wanted
    cp book pristine
    measure "$runs" start_up
    start_ms=$best_ms
    PREPARE=restore measure "$runs" buy_one
    buy_ms=$best_ms
    if [ "$(stat -c %s book)" -ne $(( (count + 1) * 42 )) ]; then
        echo "buy_vs_start: the record was not added" >&2
        exit 1
    fi
    printf '%-9s %9.1f %9.2f %9.2f %9.2f %6d kB\n' "$count" \
        "$(awk -v b="$(stat -c %s pristine)" 'BEGIN { print b / 1e6 }')" "$start_ms" \
        "$buy_ms" "$(minus "$buy_ms" "$start_ms")" "$max_kb"
done
echo "buy-start = what one Buy costs above start-up; goal: flat across stock sizes"

# A whole-program headless Buy beside the sqlite3 shell storing one row durably
# (synchronous=FULL) on the same disk, each from its start to its end, side by side in every
# round; medians of the rounds and of their ratios.
make_stock book 10000 wanted
cp book pristine
sqlite3 shop.db 'CREATE TABLE book(title TEXT, author TEXT, copies INTEGER);'
sqlite_insert() {
    rss 0 sqlite3 shop.db "PRAGMA synchronous=FULL; INSERT INTO book VALUES('new', 'by', 5);"
}
buy_walls=""
sqlite_walls=""
ratios=""
for ((round = 0; round < runs; ++round)); do
    for case in $(round_order "$round" buy_one sqlite_insert); do
        restore
        time_run "$case"
        if [ "$case" = buy_one ]; then buy_wall=$run_ms; else sqlite_wall=$run_ms; fi
    done
    buy_walls+=" $buy_wall"
    sqlite_walls+=" $sqlite_wall"
    ratios+=" $(ratio "$buy_wall" "$sqlite_wall")"
done
# shellcheck disable=SC2086
printf 'whole headless Buy %.2f ms, sqlite3 INSERT (synchronous=FULL) %.2f ms: %s (goal <= 1.2)\n' \
    "$(median $buy_walls)" "$(median $sqlite_walls)" "$(median $ratios)"

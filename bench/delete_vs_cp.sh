#!/bin/bash
# Delete of one title, timed against copying the stock file and flushing the copy to disk.
#
# Usage: bench/delete_vs_cp.sh [path/to/bookshop]   (RUNS=n runs each, best kept;
# COUNTS="10000 ..." the stock sizes in records; one record in 100 has the title)
# The program's fixed start-up is timed on its own and subtracted.
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
start_bench "$@"

# "Press Any Key..." is answered, then input ends at the next menu.
delete_one_title() { run_program '  5\nwanted\n ' 3; }
copy_and_sync() { rss 0 cp book copy && rss 0 sync copy; }
restore() { cp pristine book; rm -f copy; }

printf '%-9s %9s %11s %9s %10s %7s %9s\n' records "MB" "cp+sync ms" "start ms" "delete ms" \
    "ratio" "max RSS"
for count in $counts; do
    EVERY=100 make_stock book "$count" wanted
    cp book pristine
    PREPARE=restore measure "$runs" copy_and_sync
    copy_ms=$best_ms
    measure "$runs" start_up
    start_ms=$best_ms
    PREPARE=restore measure "$runs" delete_one_title
    delete_ms=$best_ms
    delete_kb=$max_kb
    kept=$(( $(stat -c %s book) / 42 ))
    expected=$(( count - (count + 99) / 100 - ((count - 1) % 100 != 0 ? 1 : 0) ))
    if [ "$kept" -ne "$expected" ]; then
        echo "delete_vs_cp: $kept records kept, expected $expected" >&2
        exit 1
    fi
    printf '%-9s %9.1f %11.2f %9.2f %10.2f %7s %6d kB\n' "$count" \
        "$(awk -v b="$(stat -c %s pristine)" 'BEGIN { print b / 1e6 }')" "$copy_ms" \
        "$start_ms" "$delete_ms" "$(ratio "$(minus "$delete_ms" "$start_ms")" "$copy_ms")" \
        "$delete_kb"
done
echo "ratio = (run - start-up) / (cp + sync); goal <= 2"

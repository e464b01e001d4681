#!/bin/bash
# Check availability and Modify of the last record, timed against one plain read of the file.
#
# Usage: bench/scan_vs_cat.sh [path/to/bookshop]   (RUNS=n runs each, best kept;
# COUNTS="10000 ..." the stock sizes in records)
# The program's fixed start-up (opening animation, title, credits, first menu) is timed on
# its own and subtracted, so that the ratio speaks of the scan.
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
start_bench "$@"

check_last() { run_program '  3\nwanted\n\nn\n' 0; }
modify_last() { run_program '  4\nwanted\n\nwanted au 8\nn\n' 0; }
plain_read() { rss 0 cat book >/dev/null; }

printf '%-9s %9s %9s %9s %9s %7s %9s %7s %9s\n' records "MB" "cat ms" "start ms" \
    "check ms" "ratio" "modify ms" "ratio" "max RSS"
for count in $counts; do
    make_stock book "$count" wanted
    cp book pristine
    cat book >/dev/null  # into the page cache, as for every run after it
    measure "$runs" plain_read
    cat_ms=$best_ms
    measure "$runs" start_up
    start_ms=$best_ms
    start_kb=$max_kb
    measure "$runs" check_last
    check_ms=$best_ms
    check_kb=$max_kb
    restore() { cp pristine book; }
    PREPARE=restore measure "$runs" modify_last
    modify_ms=$best_ms
    modify_kb=$max_kb
    cmp -s book pristine && { echo "scan_vs_cat: Modify changed nothing" >&2; exit 1; }
    kb=$(( check_kb > modify_kb ? check_kb : modify_kb ))
    printf '%-9s %9.1f %9.2f %9.2f %9.2f %7s %9.2f %7s %6d kB\n' "$count" \
        "$(awk -v b="$(stat -c %s book)" 'BEGIN { print b / 1e6 }')" "$cat_ms" "$start_ms" \
        "$check_ms" "$(ratio "$(minus "$check_ms" "$start_ms")" "$cat_ms")" \
        "$modify_ms" "$(ratio "$(minus "$modify_ms" "$start_ms")" "$cat_ms")" "$kb"
done
echo "ratio = (run - start-up) / cat; goal <= 2 at 1,000,000 records; start-up RSS ${start_kb} kB"

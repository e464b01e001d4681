#!/bin/bash
# Check availability and Modify of the last record, timed against one plain read of the file.
#
# Usage: bench/scan_vs_cat.sh [path/to/bookshop]   (RUNS=n rounds, medians kept;
# COUNTS="10000 ..." the stock sizes in records; TMPDIR the file system to run on)
# Each round runs every case once, side by side. Each side has the same run on an empty
# stock subtracted (the program's start-up and dialogs; cat's own start), so that the
# ratio compares the reading of the records alone.
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
RUNS=${RUNS:-15} start_bench "$@"

# With no record found there is no record wait to answer. Modify keeps the title, so every
# round finds the same last record again.
check_last() { run_program '  3\nwanted\n\nn\n' 0; }
check_empty() { (cd empty && run_program '  3\nwanted\nn\n' 0); }
modify_last() { run_program '  4\nwanted\n\nwanted au 8\nn\n' 0; }
modify_empty() { (cd empty && run_program '  4\nwanted\nn\n' 0); }
plain_read() { rss 0 cat book >/dev/null; }
plain_read_empty() { rss 0 cat empty/book >/dev/null; }

mkdir empty
: >empty/book
printf '%-9s %8s %8s %9s %8s %9s %8s %9s\n' records "MB" "cat ms" "check ms" "ratio" \
    "modify ms" "ratio" "max RSS"
for count in $counts; do
    make_stock book "$count" wanted
    cp book pristine
    cat book >/dev/null  # into the page cache, as for every run after it
    cases="plain_read_empty plain_read check_empty check_last modify_empty modify_last"
    declare -A times=()
    max_kb=0
    for ((round = 0; round < runs; ++round)); do
        for case in $cases; do
            time_run "$case"
            times[$case]+=" $run_ms"
        done
    done
    cmp -s book pristine && { echo "scan_vs_cat: Modify changed nothing" >&2; exit 1; }
    cp pristine book
    declare -A ms=()
    for case in $cases; do
        # shellcheck disable=SC2086
        ms[$case]=$(median ${times[$case]})
    done
    cat_ms=$(minus "${ms[plain_read]}" "${ms[plain_read_empty]}")
    check_ms=$(minus "${ms[check_last]}" "${ms[check_empty]}")
    modify_ms=$(minus "${ms[modify_last]}" "${ms[modify_empty]}")
    printf '%-9s %8.1f %8.2f %9.2f %8s %9.2f %8s %6d kB\n' "$count" \
        "$(awk -v b="$(stat -c %s book)" 'BEGIN { print b / 1e6 }')" "$cat_ms" "$check_ms" \
        "$(ratio "$check_ms" "$cat_ms")" "$modify_ms" "$(ratio "$modify_ms" "$cat_ms")" "$max_kb"
    unset times ms
done
echo "ms = median of $runs rounds, less the same run on an empty stock; ratio = run / cat;"
echo "goal <= 1.1 at 1,000,000 records, <= 1.2 at 10,000,000; max RSS of every program run"

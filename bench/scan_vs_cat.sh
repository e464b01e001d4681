#!/bin/bash
# Check availability and Modify of the last record, timed against one plain read of the file.
#
# Usage: bench/scan_vs_cat.sh [path/to/bookshop]   (RUNS=n rounds, medians kept;
# COUNTS="10000 ..." the stock sizes in records; TMPDIR the file system to run on)
# Each round runs every case once, side by side. Each side has the same run on a stock of
# the wanted record alone subtracted, round by round (the program's start-up and the same
# dialogs, the record shown included; cat's own start), so that the ratio compares the
# reading of the other records alone.
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
RUNS=${RUNS:-15} start_bench "$@"

# Modify keeps the title, so every round finds the same last record again.
check_last() { run_program '  3\nwanted\n\nn\n' 0; }
check_alone() { in_alone check_last; }
modify_last() { run_program '  4\nwanted\n\nwanted au 8\nn\n' 0; }
modify_alone() { in_alone modify_last; }
plain_read() { rss 0 cat book >/dev/null; }
plain_read_alone() { in_alone plain_read; }
# in_alone COMMAND...: COMMAND in the directory whose stock is the wanted record alone; in
# this shell, so that what `rss` keeps stays.
in_alone() {
    cd alone
    "$@"
    cd ..
}

mkdir alone
make_stock alone/book 1 wanted
printf '%-9s %7s | %7s %8s %6s %9s %6s | %7s %8s %6s | %8s\n' records "MB" "cat ms" \
    "check ms" "ratio" "modify ms" "ratio" "cat cpu" "check cpu" "ratio" "max RSS"
for count in $counts; do
    make_stock book "$count" wanted
    cp book pristine
    cat book >/dev/null  # into the page cache, as for every run after it
    # Each pair is a run on the one-record stock and the same run on this one; every round keeps
    # the difference, so that a machine that grows busier or quieter shifts both alike.
    pairs="plain_read_alone:plain_read check_alone:check_last modify_alone:modify_last"
    declare -A times=() cpu_times=()
    max_kb=0
    for ((round = 0; round < runs; ++round)); do
        for pair in $pairs; do
            time_run "${pair%%:*}"
            alone_ms=$run_ms alone_cpu_ms=$run_cpu_ms
            time_run "${pair##*:}"
            times[$pair]+=" $(difference "$run_ms" "$alone_ms")"
            cpu_times[$pair]+=" $(difference "$run_cpu_ms" "$alone_cpu_ms")"
        done
    done
    cmp -s book pristine && { echo "scan_vs_cat: Modify changed nothing" >&2; exit 1; }
    cp pristine book
    declare -A ms=() cpu=()
    for pair in $pairs; do
        # shellcheck disable=SC2086
        ms[${pair##*:}]=$(median ${times[$pair]})
        # shellcheck disable=SC2086
        cpu[${pair##*:}]=$(median ${cpu_times[$pair]})
    done
    cat_ms=${ms[plain_read]} check_ms=${ms[check_last]} modify_ms=${ms[modify_last]}
    cat_cpu=${cpu[plain_read]} check_cpu=${cpu[check_last]}
    printf '%-9s %7.1f | %7.2f %8.2f %6s %9.2f %6s | %7.2f %8.2f %6s | %5d kB\n' "$count" \
        "$(awk -v b="$(stat -c %s book)" 'BEGIN { print b / 1e6 }')" "$cat_ms" "$check_ms" \
        "$(ratio "$check_ms" "$cat_ms")" "$modify_ms" "$(ratio "$modify_ms" "$cat_ms")" \
        "$cat_cpu" "$check_cpu" "$(ratio "$check_cpu" "$cat_cpu")" "$max_kb"
    unset times cpu_times ms cpu
done
echo "ms = median over $runs rounds of the run less the same run on the one-record stock;"
echo "ratio = run / cat;"
echo "cpu = user + system ms, the same way (steadier than wall time on a busy machine);"
echo "goal <= 1.1 at 1,000,000 records, <= 1.2 at 10,000,000; max RSS of every program run"

#!/bin/bash
# Delete of one title, timed against copying the stock file and flushing the copy to disk.
#
# Usage: bench/delete_vs_cp.sh [path/to/bookshop]   (RUNS=n rounds, medians kept;
# COUNTS="10000 ..." the stock sizes in records; one record in 100 has the title;
# TMPDIR the file system to run on)
# Each round runs every case once, side by side, each after a restored stock and a sync.
# Each side has the same run on an empty stock subtracted, round by round (the program's
# start-up and dialogs; cp's and sync's own start), so that the ratio compares the copying
# alone.
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
RUNS=${RUNS:-9} start_bench "$@"

# "Press Any Key..." is answered, then input ends at the next menu.
delete_one_title() { run_program '  5\nwanted\n ' 3; }
delete_empty() {
    cd empty
    delete_one_title
    cd ..
}
copy_and_sync() { rss 0 cp book copy && rss 0 sync copy; }
copy_and_sync_empty() { rss 0 cp empty/book empty/copy && rss 0 sync empty/copy; }
restore() {
    cp pristine book
    : >empty/book
    rm -f copy empty/copy
    sync
}

mkdir empty
printf '%-9s %8s %11s %10s %8s %9s\n' records "MB" "cp+sync ms" "delete ms" "ratio" "max RSS"
for count in $counts; do
    EVERY=100 make_stock book "$count" wanted
    cp book pristine
    # Each pair is a run on an empty stock and the same run on this one; every round keeps
    # the difference, so that a machine that grows busier or quieter shifts both alike.
    pairs="copy_and_sync_empty:copy_and_sync delete_empty:delete_one_title"
    declare -A times=()
    max_kb=0
    for ((round = 0; round < runs; ++round)); do
        for pair in $pairs; do
            restore
            time_run "${pair%%:*}"
            empty_ms=$run_ms
            restore
            time_run "${pair##*:}"
            times[$pair]+=" $(difference "$run_ms" "$empty_ms")"
        done
    done
    kept=$(( $(stat -c %s book) / 42 ))
    expected=$(( count - (count + 99) / 100 - ((count - 1) % 100 != 0 ? 1 : 0) ))
    if [ "$kept" -ne "$expected" ]; then
        echo "delete_vs_cp: $kept records kept, expected $expected" >&2
        exit 1
    fi
    # shellcheck disable=SC2086
    copy_ms=$(median ${times[copy_and_sync_empty:copy_and_sync]})
    # shellcheck disable=SC2086
    delete_ms=$(median ${times[delete_empty:delete_one_title]})
    printf '%-9s %8.1f %11.2f %10.2f %8s %6d kB\n' "$count" \
        "$(awk -v b="$(stat -c %s pristine)" 'BEGIN { print b / 1e6 }')" "$copy_ms" \
        "$delete_ms" "$(ratio "$delete_ms" "$copy_ms")" "$max_kb"
    rm -f pristine
    unset times
done
echo "ms = median over $runs rounds of the run less the same run on an empty stock;"
echo "ratio = delete / (cp + sync)"
echo "goal <= 1.3 at 1,000,000 records; file system: $(findmnt -n -o FSTYPE --target . | head -n 1); max RSS of every program run"

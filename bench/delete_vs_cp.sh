#!/bin/bash
# Delete of one title, timed against copying the stock file and flushing the copy to disk, and
# the clerk's wait for the menu after the result's key.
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
# The clerk's wait for the menu after the result: the keys up to the Delete first; once the
# trace shows "Press Any Key", the key. strace times the program's reads of its keys (and
# nothing else, so the copy runs at its speed); the wait is from the return of the read that
# took the key to the start of the next one, at the menu.
menu_after_key() {
    rm -f key-trace key-reads
    {
        printf '  5\nwanted\n'
        until grep -q 'Press Any Key' key-trace 2>/dev/null; do sleep 0.005; done
        sleep 0.2
        printf ' '
    } | BOOKSHOP_DISPLAY=headless BOOKSHOP_TRACE=key-trace strace -q -f --seccomp-bpf -ttt -T \
        -e trace=read -e signal=none -o key-reads "$binary" >/dev/null 2>&1 || true
    python3 - key-reads <<'PY'
import re, sys
reads = []  # (start, end, bytes) of each read of the keys, in order
for line in open(sys.argv[1]):
    found = re.match(r"\d+ +([\d.]+) read\(0, .*\) = (-?\d+) <([\d.]+)>", line)
    if found:
        start, count, took = float(found[1]), int(found[2]), float(found[3])
        reads.append((start, start + took, count))
last_key = max(i for i, read in enumerate(reads) if read[2] > 0)
print("%.3f" % ((reads[last_key + 1][0] - reads[last_key][1]) * 1000))
PY
}
restore() {
    cp pristine book
    : >empty/book
    rm -f copy empty/copy
    sync
}

mkdir empty
printf '%-9s %8s %11s %10s %8s %9s %9s\n' records "MB" "cp+sync ms" "delete ms" "ratio" \
    "menu ms" "max RSS"
for count in $counts; do
    EVERY=100 make_stock book "$count" wanted
    cp book pristine
    # Each pair is a run on an empty stock and the same run on this one; every round keeps
    # the difference, so that a machine that grows busier or quieter shifts both alike.
    pairs="copy_and_sync_empty:copy_and_sync delete_empty:delete_one_title"
    declare -A times=()
    menu_waits=""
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
        restore
        menu_waits+=" $(menu_after_key)"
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
    # shellcheck disable=SC2086
    printf '%-9s %8.1f %11.2f %10.2f %8s %9.2f %6d kB\n' "$count" \
        "$(awk -v b="$(stat -c %s pristine)" 'BEGIN { print b / 1e6 }')" "$copy_ms" \
        "$delete_ms" "$(ratio "$delete_ms" "$copy_ms")" "$(median $menu_waits)" "$max_kb"
    rm -f pristine
    unset times
done
echo "ms = median over $runs rounds of the run less the same run on an empty stock;"
echo "ratio = delete / (cp + sync); menu ms = median wait from the key after the result to the"
echo "menu's key wait (strace of the key reads; goal <= 60 ms at 10,000,000 records)"
echo "goal <= 1.3 at 1,000,000 records; file system: $(findmnt -n -o FSTYPE --target . | head -n 1); max RSS of every program run"

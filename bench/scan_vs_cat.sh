#!/bin/bash
# Check availability and Modify of the last record, timed against one plain read of the file
# (cat) and against SQLite counting the records with that title in a table without an index.
#
# Usage: bench/scan_vs_cat.sh [path/to/bookshop]   (RUNS=n rounds; COUNTS="1000000 ..." the
# stock sizes in records; TMPDIR the file system to run on)
# Every case is a pair: the run on a stock of the wanted record alone, then the same run on
# the whole stock. The pair's difference is the reading of the other records (the program's
# start-up and dialogs, the record shown, cat's and SQLite's own start all cancel out). Each
# round runs every pair once, in an order reversed every other round, and keeps each case's
# ratio to cat's difference in that round; the medians of those ratios are printed, so a
# machine that grows busier or quieter during the run shifts both sides of a ratio alike.
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
RUNS=${RUNS:-31} COUNTS=${COUNTS:-"1000000 10000000"} start_bench "$@"

# Modify keeps the title, so every round finds the same last record again.
check_last() { run_program '  3\nwanted\n\nn\n' 0; }
modify_last() { run_program '  4\nwanted\n\nwanted au 8\nn\n' 0; }
plain_read() { rss 0 cat book >/dev/null; }
sqlite_count() { rss 0 sqlite3 book.db "SELECT count(*) FROM books WHERE title = 'wanted'" >/dev/null; }
# alone COMMAND: COMMAND in the directory whose stock is the wanted record alone; in this
# shell, so that what `rss` keeps stays.
alone() {
    cd alone
    "$@"
    cd ..
}

# make_database STOCK: STOCK.db, a table of the stock's records, as bookshop-stock exports
# them, with no index.
make_database() {
    rm -f "$1.db"
    python3 - "$1" <<'PY'
import sqlite3, sys
path = sys.argv[1]
def records():
    with open(path, "rb") as stock:
        while (record := stock.read(42)) and len(record) == 42:
            yield (record[:20].split(b"\0")[0].decode(), record[20:40].split(b"\0")[0].decode(),
                   int.from_bytes(record[40:], "little", signed=True))
database = sqlite3.connect(path + ".db")
database.execute("CREATE TABLE books (title TEXT, author TEXT, copies INTEGER)")
database.executemany("INSERT INTO books VALUES (?, ?, ?)", records())
database.commit()
database.close()
PY
    settle "$1.db"
}

mkdir alone
make_stock alone/book 1 wanted
make_database alone/book
printf '%-9s %6s | %7s %8s %6s %9s %6s | %9s %6s | %7s %8s %6s | %8s\n' records "MB" \
    "cat ms" "check ms" "ratio" "modify ms" "ratio" "SQLite ms" "ratio" "cat cpu" "check cpu" \
    "ratio" "max RSS"
for count in $counts; do
    make_stock book "$count" wanted
    make_database book
    cp book pristine
    cases="plain_read check_last modify_last sqlite_count"
    declare -A values=()
    program_kb=0 max_kb=0
    for ((round = 0; round < runs; ++round)); do
        declare -A ms=() cpu=()
        warm book book.db
        # shellcheck disable=SC2086
        for case in $(round_order "$round" $cases); do
            time_run alone "$case"
            alone_ms=$run_ms alone_cpu_ms=$run_cpu_ms
            max_kb=0
            time_run "$case"
            [[ $case == *_last && $max_kb -gt $program_kb ]] && program_kb=$max_kb
            ms[$case]=$(difference "$run_ms" "$alone_ms")
            cpu[$case]=$(difference "$run_cpu_ms" "$alone_cpu_ms")
            values[$case]+=" ${ms[$case]}"
            values[${case}_cpu]+=" ${cpu[$case]}"
        done
        for case in check_last modify_last sqlite_count; do
            values[${case}_ratio]+=" $(ratio "${ms[$case]}" "${ms[plain_read]}")"
        done
        values[check_cpu_ratio]+=" $(ratio "${cpu[check_last]}" "${cpu[plain_read]}")"
        values[check_to_sqlite]+=" $(ratio "${ms[check_last]}" "${ms[sqlite_count]}")"
        unset ms cpu
    done
    cmp -s book pristine && { echo "scan_vs_cat: Modify changed nothing" >&2; exit 1; }
    declare -A medians=()
    for name in "${!values[@]}"; do
        # shellcheck disable=SC2086
        medians[$name]=$(median ${values[$name]})
    done
    printf '%-9s %6.1f | %7.2f %8.2f %6.2f %9.2f %6.2f | %9.2f %6.2f | %7.2f %8.2f %6.2f | %5d kB\n' \
        "$count" "$(awk -v b="$(stat -c %s book)" 'BEGIN { print b / 1e6 }')" \
        "${medians[plain_read]}" "${medians[check_last]}" "${medians[check_last_ratio]}" \
        "${medians[modify_last]}" "${medians[modify_last_ratio]}" "${medians[sqlite_count]}" \
        "${medians[check_to_sqlite]}" "${medians[plain_read_cpu]}" "${medians[check_last_cpu]}" \
        "${medians[check_cpu_ratio]}" "$program_kb"
    # shellcheck disable=SC2086
    spreads+="$count: check / cat $(middle_half ${values[check_last_ratio]}) in the middle half of the rounds\n"
    unset values medians
done
printf '%b' "${spreads:-}"
echo "ms = median over $runs rounds of the run less the same run on the one-record stock;"
echo "ratio = median of the rounds' run / cat (SQLite's column: check / SQLite);"
echo "cpu = user + system ms, the same way; max RSS of the program on the whole stock;"
echo "goal: check <= 1.15 at 10,000,000 records"
echo "file system: $(findmnt -n -o FSTYPE --target . | head -n 1)"

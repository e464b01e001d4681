#!/bin/bash
# bookshop-stock import and export, timed against the least a safe run must do
# (build/bench/stock_tool_floor) and against SQLite doing the same with the same files.
#
# Usage: bench/stock_tool_vs_floor.sh [path/to/bookshop-stock [path/to/stock_tool_floor]]
#   (RUNS=n rounds; COUNTS="1000000 ..." the stock sizes in records; PEER_RUNS=n rounds of
#   the SQLite peers, 0 to leave them out; TMPDIR the file system to run on)
# Every round runs each case once, side by side, in an order that is reversed every other
# round; each round's ratio is the tool's run over the floor's run of that round, and the
# median of those ratios is printed, so that a machine that grows busier or quieter shifts
# both sides of a ratio alike. Each time runs from the program's fork to its end. The
# imports start from an existing stock (--replace) and from an empty one (without it, so
# that both write the same records); max RSS shows whether memory grows with the stock.
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
floor=$(realpath "${2:-build/bench/stock_tool_floor}")
RUNS=${RUNS:-21} COUNTS=${COUNTS:-1000000} start_bench "${1:-build/bookshop-stock}"
peer_runs=${PEER_RUNS:-5}

floor_import() { rss 0 "$floor" import data.csv floor_stock; }
tool_import_replace() { rss 0 "$binary" --file replaced import --replace data.csv >/dev/null; }
tool_import_onto_empty() {
    : >appended
    rss 0 "$binary" --file appended import data.csv >/dev/null
}
floor_export() { rss 0 "$floor" export book floor.csv; }
tool_export() { rss 0 "$binary" --file book export --output tool.csv; }
sqlite_import() {
    rm -f peer.db
    rss 0 sqlite3 peer.db ".import --csv data.csv books"
}
sqlite_export() {
    rss 0 sqlite3 -csv -header -cmd ".output peer.csv" peer.db "SELECT title, author, copies FROM books"
}

# check_same FILE FILE: the benchmark stops when a run wrote something else.
check_same() {
    cmp -s "$1" "$2" || { echo "stock_tool_vs_floor: $1 and $2 differ" >&2; exit 1; }
}

# median_of NAME: the median of the values kept under NAME.
median_of() {
    # shellcheck disable=SC2086
    median ${values[$1]}
}

cases="floor_import tool_import_replace tool_import_onto_empty floor_export tool_export"
printf '%-9s %6s | %9s %9s %6s %9s %6s | %9s %9s %6s | %8s %8s\n' records "CSV MB" \
    "floor ms" "replace" "ratio" "onto 0" "ratio" "floor ms" "export" "ratio" "imp RSS" "exp RSS"
for count in $counts; do
    make_varied_stock book "$count"
    "$floor" export book data.csv
    cp book replaced
    declare -A values=() rss_kb=()
    for ((round = 0; round < runs; ++round)); do
        declare -A ms=()
        warm book data.csv
        # shellcheck disable=SC2086
        for case in $(round_order "$round" $cases); do
            max_kb=0
            time_run "$case"
            ms[$case]=$run_ms
            values[$case]+=" $run_ms"
            [ "$max_kb" -gt "${rss_kb[$case]:-0}" ] && rss_kb[$case]=$max_kb
        done
        values[replace_ratio]+=" $(ratio "${ms[tool_import_replace]}" "${ms[floor_import]}")"
        values[empty_ratio]+=" $(ratio "${ms[tool_import_onto_empty]}" "${ms[floor_import]}")"
        values[export_ratio]+=" $(ratio "${ms[tool_export]}" "${ms[floor_export]}")"
        unset ms
    done
    check_same book floor_stock
    check_same book replaced
    check_same book appended
    check_same data.csv floor.csv
    check_same data.csv tool.csv
    import_kb=${rss_kb[tool_import_replace]}
    [ "${rss_kb[tool_import_onto_empty]}" -gt "$import_kb" ] && import_kb=${rss_kb[tool_import_onto_empty]}
    printf '%-9s %6.1f | %9.2f %9.2f %6.2f %9.2f %6.2f | %9.2f %9.2f %6.2f | %5d kB %5d kB\n' \
        "$count" "$(awk -v b="$(stat -c %s data.csv)" 'BEGIN { print b / 1e6 }')" \
        "$(median_of floor_import)" "$(median_of tool_import_replace)" "$(median_of replace_ratio)" \
        "$(median_of tool_import_onto_empty)" "$(median_of empty_ratio)" \
        "$(median_of floor_export)" "$(median_of tool_export)" "$(median_of export_ratio)" \
        "$import_kb" "${rss_kb[tool_export]}"
    if [ "$peer_runs" -gt 0 ]; then
        # SQLite is slower by far: fewer rounds of its own, each beside the tool's run.
        for ((round = 0; round < peer_runs; ++round)); do
            for case in sqlite_import tool_import_replace sqlite_export tool_export; do
                time_run "$case"
                values[peer_$case]+=" $run_ms"
            done
        done
        sqlite_import_ms=$(median_of peer_sqlite_import)
        sqlite_export_ms=$(median_of peer_sqlite_export)
        printf '%-9s SQLite .import %.2f ms (tool / SQLite %.2f), CSV export %.2f ms (%.2f)\n' \
            "$count" "$sqlite_import_ms" \
            "$(ratio "$(median_of peer_tool_import_replace)" "$sqlite_import_ms")" \
            "$sqlite_export_ms" "$(ratio "$(median_of peer_tool_export)" "$sqlite_export_ms")"
    fi
    unset values rss_kb
done
echo "ms = median over $runs rounds; ratio = median of the rounds' tool / floor ratios"
echo "(replace: import --replace; onto 0: import onto an empty stock, without --replace);"
echo "goals at 1,000,000 records: replace <= 1.5, onto 0 <= 1.8, export <= 1.3, RSS flat"
echo "file system: $(findmnt -n -o FSTYPE --target . | head -n 1)"

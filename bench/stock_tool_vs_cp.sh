#!/bin/bash
# bookshop-stock export to CSV and import of that CSV, timed against cp of the same files.
#
# Usage: bench/stock_tool_vs_cp.sh [path/to/bookshop-stock]   (RUNS=n rounds, medians kept;
# COUNTS="10000 ..." the stock sizes in records; TMPDIR the file system to run on)
# Each round runs every case once, side by side; each time runs from the program's fork to
# its end, so the benchmark's own tools do not count. Max RSS shows whether memory grows
# with the stock (both directions stream).
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
start_bench "${1:-build/bookshop-stock}"

export_csv() { rss 0 "$binary" --file book export --output out.csv; }
import_csv() { rss 0 "$binary" --file imported import --replace out.csv >/dev/null; }
copy_stock() { rss 0 cp book copy; }
copy_csv() { rss 0 cp out.csv copy.csv; }

printf '%-9s %8s %8s %9s %11s %10s %6s %10s %6s %9s %9s\n' records "book MB" "CSV MB" \
    "cp book" "cp CSV ms" "export ms" ratio "import ms" ratio "exp RSS" "imp RSS"
for count in $counts; do
    make_stock book "$count" wanted
    declare -A times=() rss_kb=()
    for ((round = 0; round < runs; ++round)); do
        for case in copy_stock export_csv copy_csv import_csv; do
            max_kb=0
            time_run "$case"
            times[$case]+=" $run_ms"
            [ "$max_kb" -gt "${rss_kb[$case]:-0}" ] && rss_kb[$case]=$max_kb
        done
    done
    if ! cmp -s book imported; then
        echo "stock_tool_vs_cp: the imported stock differs from the exported one" >&2
        exit 1
    fi
    # shellcheck disable=SC2086
    copy_stock_ms=$(median ${times[copy_stock]})
    # shellcheck disable=SC2086
    copy_csv_ms=$(median ${times[copy_csv]})
    # shellcheck disable=SC2086
    export_ms=$(median ${times[export_csv]})
    # shellcheck disable=SC2086
    import_ms=$(median ${times[import_csv]})
    printf '%-9s %8.1f %8.1f %9.2f %11.2f %10.2f %6s %10.2f %6s %6d kB %6d kB\n' "$count" \
        "$(awk -v b="$(stat -c %s book)" 'BEGIN { print b / 1e6 }')" \
        "$(awk -v b="$(stat -c %s out.csv)" 'BEGIN { print b / 1e6 }')" "$copy_stock_ms" \
        "$copy_csv_ms" "$export_ms" "$(ratio "$export_ms" "$copy_csv_ms")" "$import_ms" \
        "$(ratio "$import_ms" "$copy_csv_ms")" "${rss_kb[export_csv]}" "${rss_kb[import_csv]}"
    unset times rss_kb
done
echo "ms = median over $runs rounds; ratio = run / cp of the CSV file; goals: export <= 5, import <= 8"
echo "file system: $(findmnt -n -o FSTYPE --target . | head -n 1)"

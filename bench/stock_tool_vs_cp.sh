#!/bin/bash
# bookshop-stock export to CSV and import of that CSV, timed against cp of the same files.
#
# Usage: bench/stock_tool_vs_cp.sh [path/to/bookshop-stock]   (RUNS=n runs each, best kept;
# COUNTS="10000 ..." the stock sizes in records)
# Max RSS shows whether memory grows with the stock (both directions stream).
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
    measure "$runs" copy_stock
    copy_stock_ms=$best_ms
    measure "$runs" export_csv
    export_ms=$best_ms
    export_kb=$max_kb
    measure "$runs" copy_csv
    copy_csv_ms=$best_ms
    measure "$runs" import_csv
    import_ms=$best_ms
    import_kb=$max_kb
    if ! cmp -s book imported; then
        echo "stock_tool_vs_cp: the imported stock differs from the exported one" >&2
        exit 1
    fi
    printf '%-9s %8.1f %8.1f %9.2f %11.2f %10.2f %6s %10.2f %6s %6d kB %6d kB\n' "$count" \
        "$(awk -v b="$(stat -c %s book)" 'BEGIN { print b / 1e6 }')" \
        "$(awk -v b="$(stat -c %s out.csv)" 'BEGIN { print b / 1e6 }')" "$copy_stock_ms" \
        "$copy_csv_ms" "$export_ms" "$(ratio "$export_ms" "$copy_csv_ms")" "$import_ms" \
        "$(ratio "$import_ms" "$copy_csv_ms")" "$export_kb" "$import_kb"
done
echo "ratio = run / cp of the CSV file; goals: export <= 5, import <= 8"

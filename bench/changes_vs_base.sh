#!/bin/bash
# Buy and Modify, whole headless runs of two builds side by side: what a change of one record
# costs each build, from the program's start to its end, and above its start-up alone.
#
# Usage: bench/changes_vs_base.sh path/to/base/bookshop path/to/new/bookshop
#   (RUNS=n rounds, medians kept; COUNTS="10000 ..." the stock sizes in records; TMPDIR the
#   file system to run on: a change waits for the disk, so it must be a disk, not a tmpfs)
# Each round runs every case of both builds once, in an order reversed every other round,
# on a fresh copy of the stock: start-up alone (the title, the credits, the first menu),
# Buy of one record, and Modify of the last record (found by a scan of the whole stock,
# then written in place). The ratios are of the medians, new over base.
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
if [ $# -ne 2 ]; then
    echo "usage: $0 BASE_BINARY NEW_BINARY" >&2
    exit 2
fi
base=$(realpath "$1")
RUNS=${RUNS:-31} COUNTS=${COUNTS:-"10000 1000000"} start_bench "$2"
new=$binary

restore() { cp pristine book; }
# The silent key wait after Buy, then "no" at the continue prompt; Modify keeps the title.
start_case() { run_program '  ' 3; }
buy_case() { run_program '  1\nnew by 5\n n\n' 0; }
modify_case() { run_program '  4\nwanted\n\nwanted au 8\nn\n' 0; }

cases="start_case buy_case modify_case"
max_kb=0
printf '%-9s %-7s %9s %9s %6s %12s %12s %6s\n' records case "base ms" "new ms" ratio \
    "base-start" "new-start" ratio
for count in $counts; do
    make_stock pristine "$count" wanted
    declare -A walls=()
    for ((round = 0; round < runs; ++round)); do
        for side in $(round_order "$round" base new); do
            binary=$base
            [ "$side" = new ] && binary=$new
            # shellcheck disable=SC2086
            for case in $(round_order "$round" $cases); do
                restore
                warm book
                time_run "$case"
                walls[$side.$case]+=" $run_ms"
            done
        done
    done
    declare -A medians=()
    for key in "${!walls[@]}"; do
        # shellcheck disable=SC2086
        medians[$key]=$(median ${walls[$key]})
    done
    for case in buy_case modify_case; do
        base_above=$(minus "${medians[base.$case]}" "${medians[base.start_case]}")
        new_above=$(minus "${medians[new.$case]}" "${medians[new.start_case]}")
        printf '%-9s %-7s %9.2f %9.2f %6s %12.2f %12.2f %6s\n' "$count" "${case%_case}" \
            "${medians[base.$case]}" "${medians[new.$case]}" \
            "$(ratio "${medians[new.$case]}" "${medians[base.$case]}")" "$base_above" \
            "$new_above" "$(ratio "$new_above" "$base_above")"
    done
    printf '%-9s %-7s %9.2f %9.2f %6s\n' "$count" start "${medians[base.start_case]}" \
        "${medians[new.start_case]}" \
        "$(ratio "${medians[new.start_case]}" "${medians[base.start_case]}")"
done
echo "medians of $runs rounds of whole headless runs; -start: less that build's start-up alone"

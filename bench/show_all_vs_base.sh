#!/bin/bash
# Show all of a large stock, one page turn per Enter, timed for two builds side by side.
#
# Usage: bench/show_all_vs_base.sh path/to/base/bookshop path/to/new/bookshop
#   (ROUNDS=n rounds, the median kept; COUNTS="10000 ..." the stock sizes in records)
# Each round runs both builds in turn on the full stock and on an empty one; the empty run
# (opening, title, credits, menu, the prompt) is subtracted, so the ratio speaks of the
# records shown.
set -euo pipefail

source "$(dirname "$(realpath "$0")")/stock_fixture.sh"
if [ $# -ne 2 ]; then
    echo "usage: $0 BASE_BINARY NEW_BINARY" >&2
    exit 2
fi
base=$(realpath "$1")
start_bench "$2"
new=$binary
rounds=${ROUNDS:-7}
counts=${COUNTS:-"1000000"}

# show_all_keys PAGE_TURNS: the title, the credits, choice 2, Enter at every page, then "n".
show_all_keys() {
    printf '  2\n'
    yes '' | head -n "$1" || true
    printf 'n\n'
}

# cpu_ms TIMES_FILE: the children's CPU (user + system) in a saved output of `times`.
cpu_ms() {
    awk 'function sec(t, m) { split(t, m, "m"); return m[1] * 60 + m[2] }
        END { printf "%.3f", (sec($1) + sec($2)) * 1000 }' "$1"
}

# timed_show BINARY STOCK KEYS: one headless run ending at Show all's "no" (status 1);
# prints its wall time and its CPU time (user + system) in ms.
timed_show() {
    local start end
    cp "$2" book
    # `times` runs in this shell: a command substitution would see only its own children.
    times >times_before.txt
    start=$(now_ns)
    BOOKSHOP_DISPLAY=headless /usr/bin/time -f '%M' -o rss.txt "$1" <"$3" >/dev/null 2>&1 &&
        status=0 || status=$?
    end=$(now_ns)
    times >times_after.txt
    if [ "$status" -ne 1 ]; then
        echo "show_all_vs_base: $1 ended with status $status, expected 1" >&2
        exit 1
    fi
    awk -v s="$start" -v e="$end" -v b="$(cpu_ms times_before.txt)" \
        -v a="$(cpu_ms times_after.txt)" 'BEGIN { printf "%.3f %.3f\n", (e - s) / 1e6, a - b }'
}

# median COLUMN <FILE: the median of that column (1 wall, 2 CPU) of timed_show's lines.
median() {
    awk -v c="$1" '{ print $c }' | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# shown_cost SIDE COLUMN: that side's median full run less its median empty run.
shown_cost() { minus "$(median "$2" <"$1_full.txt")" "$(median "$2" <"$1_empty.txt")"; }

: >empty_stock
show_all_keys 0 >empty_keys
printf '%-9s %-5s %11s %11s %11s %11s %7s\n' records clock "base ms" "base empty" "new ms" \
    "new empty" ratio
for count in $counts; do
    make_stock full_stock "$count" wanted
    show_all_keys $((count / 8)) >full_keys
    for side in base new; do
        : >"${side}_full.txt"
        : >"${side}_empty.txt"
    done
    base_kb=0
    new_kb=0
    for ((round = 0; round < rounds; ++round)); do
        for side in $(round_order "$round" base new); do
            program=$base
            [ "$side" = new ] && program=$new
            timed_show "$program" full_stock full_keys >>"${side}_full.txt"
            kb=$(tail -n 1 rss.txt)
            if [ "$side" = base ]; then
                base_kb=$((kb > base_kb ? kb : base_kb))
            else
                new_kb=$((kb > new_kb ? kb : new_kb))
            fi
            timed_show "$program" empty_stock empty_keys >>"${side}_empty.txt"
        done
    done
    for column in 1 2; do
        printf '%-9s %-5s %11.2f %11.2f %11.2f %11.2f %7s\n' "$count" \
            "$([ "$column" -eq 1 ] && echo wall || echo CPU)" \
            "$(median "$column" <base_full.txt)" "$(median "$column" <base_empty.txt)" \
            "$(median "$column" <new_full.txt)" "$(median "$column" <new_empty.txt)" \
            "$(ratio "$(shown_cost new "$column")" "$(shown_cost base "$column")")"
    done
    echo "          max RSS: base $base_kb kB, new $new_kb kB"
done
echo "ratio = (new - new empty) / (base - base empty), medians of $rounds rounds;" \
    "CPU is user + system; goal <= 0.55 at 1,000,000 records"

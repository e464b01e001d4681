#!/bin/bash
# Start-up costs: CPU of a headless run to the title's key wait and to the first menu and of
# --version, beside that of `sqlite3 --version`, and the opening's length in a window.
#
# Usage: bench/start_up.sh [path/to/bookshop]   (RUNS=n sets the headless repetitions)
# The window figure needs Xvfb and xdotool; it is skipped when they are missing.
set -euo pipefail

binary=$(realpath "${1:-build/bookshop}")
runs=${RUNS:-50}
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# headless_run KEYS-FILE: a headless run whose input ends at a key wait (status 3). Nothing
# else is started for it, so that only the program is counted: its keys come from a file, not
# a pipe, whose writer would be a subshell of its own, and the empty stock that the menu
# makes is made once, up front.
headless_run() {
    BOOKSHOP_DISPLAY=headless "$binary" <"$1" 2>/dev/null && status=0 || status=$?
    if [ "$status" -ne 3 ]; then
        echo "start_up: headless run ended with status $status, expected 3" >&2
        exit 1
    fi
}
: >book
: >"$work/no-keys"
printf '  ' >"$work/title-and-credits"
# The opening played, then input ends at the title's key wait.
title_key_start() { headless_run "$work/no-keys"; }
# Keys pass the title and the credits, then input ends at the menu.
headless_start() { headless_run "$work/title-and-credits"; }
version() { "$binary" --version >/dev/null; }
sqlite_version() { sqlite3 --version >/dev/null; }

# per_run_ms BEFORE AFTER: the CPU (user + system) of this shell's children between two
# outputs of bash's `times` (its second line), per run of a batch.
batch=20
per_run_ms() {
    awk -v n="$batch" 'function sec(t, m) { split(t, m, "m"); return m[1] * 60 + m[2] }
        FNR == 2 { total[FILENAME] = sec($1) + sec($2) }
        END { printf "%.3f", (total[ARGV[2]] - total[ARGV[1]]) * 1000 / n }' "$1" "$2"
}

# Side by side: each round runs a batch of each case, so that a machine that grows busier
# shifts them alike, and the medians of the rounds are printed. `times` must run in this
# shell, not in a command substitution, whose children are its own.
rounds=$(( (runs + batch - 1) / batch ))
declare -A cpu=()
for ((round = 0; round < rounds; ++round)); do
    for case in title_key_start headless_start version sqlite_version; do
        times >"$work/before.txt"
        for ((run = 0; run < batch; ++run)); do
            "$case"
        done
        times >"$work/after.txt"
        cpu[$case]+=" $(per_run_ms "$work/before.txt" "$work/after.txt")"
    done
done
# shellcheck disable=SC2086
title_cpu=$(median ${cpu[title_key_start]})
# shellcheck disable=SC2086
start_cpu=$(median ${cpu[headless_start]})
# shellcheck disable=SC2086
version_cpu=$(median ${cpu[version]})
# shellcheck disable=SC2086
sqlite_cpu=$(median ${cpu[sqlite_version]})
over_sqlite() { awk -v a="$1" -v b="$sqlite_cpu" 'BEGIN { printf "%.2f", a / b }'; }
printf 'CPU (user+sys) per run, medians of %d rounds of %d runs each:\n' "$rounds" "$batch"
printf '  sqlite3 --version             %6.2f ms\n' "$sqlite_cpu"
printf '  headless start to title key   %6.2f ms; over sqlite3 --version: %s (goal <= 1.0)\n' \
    "$title_cpu" "$(over_sqlite "$title_cpu")"
printf '  headless start to first menu  %6.2f ms; over sqlite3 --version: %s\n' \
    "$start_cpu" "$(over_sqlite "$start_cpu")"
printf '  bookshop --version            %6.2f ms; over sqlite3 --version: %s (goal <= 1.0)\n' \
    "$version_cpu" "$(over_sqlite "$version_cpu")"

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "window opening: skipped (Xvfb or xdotool missing)"
    exit 0
fi

# Window: a key typed during the opening is kept for the title's wait, so the title's
# `getch` line appears as soon as the opening's delays are over.
display_number=$((90 + RANDOM % 100))
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for ((wait = 0; wait < 100; ++wait)); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.05
done

now_ns() { date +%s%N; }
start=$(now_ns)
BOOKSHOP_DISPLAY=window BOOKSHOP_TRACE="$work/trace.txt" "$binary" </dev/null >/dev/null 2>&1 &
program_pid=$!
window=""
for ((wait = 0; wait < 200; ++wait)); do
    window=$(xdotool search --name "Book Shop" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.01
done
if [ -z "$window" ]; then
    echo "window opening: the window did not appear" >&2
    exit 1
fi
xdotool mousemove --window "$window" 50 50 2>/dev/null || true
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" space 2>/dev/null || xdotool key space
opened=""
end=""
for ((wait = 0; wait < 5000; ++wait)); do
    if [ -z "$opened" ] && grep -q '^initgraph ' "$work/trace.txt" 2>/dev/null; then
        opened=$(now_ns)
    fi
    if grep -q '^getch ' "$work/trace.txt" 2>/dev/null; then
        end=$(now_ns)
        break
    fi
    sleep 0.002
done
if [ -z "$end" ]; then
    echo "window opening: the title's wait never returned" >&2
    exit 1
fi
awk -v s="$start" -v o="${opened:-$start}" -v e="$end" 'BEGIN { t = (e - s) / 1e9; u = (e - o) / 1e9;
    printf "window start to the title'"'"'s getch: %.3f s (delays add up to 2.810 s; %+.1f %%)\n", t, (t - 2.81) / 2.81 * 100;
    printf "  of which initgraph to the title'"'"'s getch: %.3f s (%+.1f %%)\n", u, (u - 2.81) / 2.81 * 100 }'

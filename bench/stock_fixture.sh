#!/bin/bash
# Shared by the whole-program benchmarks: stock files, timed runs, medians and max RSS.

# make_stock FILE COUNT TITLE: COUNT records titled "other", the last one titled TITLE;
# with EVERY=n, every n-th record from the first on has TITLE too.
make_stock() {
    python3 - "$1" "$2" "$3" "${EVERY:-0}" <<'PY'
import struct, sys
path, count, title, every = sys.argv[1], int(sys.argv[2]), sys.argv[3].encode(), int(sys.argv[4])
def record(name, copies):
    return name.ljust(20, b"\0") + b"au".ljust(20, b"\0") + struct.pack("<h", copies)
other, wanted = record(b"other", 1), record(title, 7)
with open(path, "wb") as out:
    chunk = []
    for i in range(count):
        chunk.append(wanted if i == count - 1 or (every and i % every == 0) else other)
        if len(chunk) == 65536:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk))
PY
}

# start_bench [path/to/bookshop]: the settings every whole-program benchmark reads (binary;
# RUNS, rounds; COUNTS, stock sizes in records), then a scratch directory to work in.
start_bench() {
    binary=$(realpath "${1:-build/bookshop}")
    runs=${RUNS:-5}
    counts=${COUNTS:-"10000 100000 1000000"}
    # TMPDIR chooses the file system the stock files are on.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cd "$work"
}

# run_program KEYS EXPECTED_STATUS: one headless run of the program with KEYS typed.
run_program() {
    # Not a pipeline: rss must run in this shell to keep max_kb.
    rss "$2" env BOOKSHOP_DISPLAY=headless "$binary" < <(printf "$1") 2>/dev/null
}

# rss EXPECTED_STATUS COMMAND...: runs COMMAND under /usr/bin/time, checks its exit status
# and keeps the largest max RSS in max_kb.
rss() {
    local expected=$1 stats status kb
    shift
    stats=$(mktemp)
    /usr/bin/time -f '%M' -o "$stats" "$@" && status=0 || status=$?
    kb=$(tail -n 1 "$stats")
    rm -f "$stats"
    if [ "$status" -ne "$expected" ]; then
        echo "benchmark: '$*' ended with status $status, expected $expected" >&2
        exit 1
    fi
    [ "$kb" -gt "$max_kb" ] && max_kb=$kb
    return 0
}

# time_run COMMAND...: one timed run of COMMAND (a shell function or program); sets run_ms.
# The clock is the shell's own, so no process is started to read it.
time_run() {
    local start=${EPOCHREALTIME/./} end
    "$@"
    end=${EPOCHREALTIME/./}
    run_ms=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) / 1e3 }')
}

# median VALUES...: the middle value (the mean of the middle two for an even count).
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; printf "%.3f", (d > 0 ? d : 0) }'; }

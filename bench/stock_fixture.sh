#!/bin/bash
# Shared by the whole-program benchmarks: stock files, timed runs, medians and max RSS.

# settle FILE...: flushes each file to disk, drops it from the page cache and reads it back
# once, so that it is cached as a file read from disk is. A file just written or copied is
# cached otherwise and reads at another speed, which would tell of the fixture instead of
# the program.
settle() {
    python3 - "$@" <<'PY'
import os, sys
for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    os.fsync(fd)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    while os.read(fd, 1 << 20):
        pass
    os.close(fd)
PY
}

# warm FILE...: reads each file whole, untimed, before a round. A machine may drop cached
# pages of a file that was not read for a while, even with memory to spare, and a timed run
# would then read them from the disk.
warm() {
    cat "$@" >/dev/null
}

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
    settle "$1"
}

# make_varied_stock FILE COUNT: COUNT records such as a shop keeps, plain ASCII words of
# 3 to 19 letters and digits for titles, 3 to 15 for authors, 0 to 999 copies; the same
# records every time.
make_varied_stock() {
    python3 - "$1" "$2" <<'PY'
import random, string, struct, sys
path, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(42)
letters = (string.ascii_letters + string.digits).encode()
def word(shortest, longest):
    return bytes(rng.choices(letters, k=rng.randint(shortest, longest)))
with open(path, "wb") as out:
    chunk = []
    for i in range(count):
        chunk.append(word(3, 19).ljust(20, b"\0") + word(3, 15).ljust(20, b"\0")
                     + struct.pack("<h", rng.randint(0, 999)))
        if len(chunk) == 65536:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk))
PY
    settle "$1"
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
    # Not a pipeline: rss must run in this shell to keep what it measures.
    rss "$2" env BOOKSHOP_DISPLAY=headless "$binary" < <(printf "$1") 2>/dev/null
}

# The fixed cost that every run pays: opening, title, credits, first menu.
start_up() { run_program '  ' 3; }

now_ns() { date +%s%N; }

# measure RUNS COMMAND...: runs COMMAND (a shell function or program) RUNS times, with
# PREPARE (a shell function, untimed) before each run when set. Sets best_ms, the fastest
# wall time, and max_kb, the largest max RSS of any process the command ran under
# `rss` (below). A failing command stops the benchmark.
measure() {
    local runs=$1 run start end ms
    shift
    best_ms=""
    max_kb=0
    for ((run = 0; run < runs; ++run)); do
        [ -n "${PREPARE:-}" ] && "$PREPARE"
        start=$(now_ns)
        "$@"
        end=$(now_ns)
        ms=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) / 1e6 }')
        if [ -z "$best_ms" ] || awk -v a="$ms" -v b="$best_ms" 'BEGIN { exit !(a < b) }'; then
            best_ms=$ms
        fi
    done
}

# Runs one command under /usr/bin/time and writes "status wall-ms cpu-ms" to the file it is
# given. The times are taken from fork to wait, so the runner's own start and the shell's
# do not count; CPU time is user + system. The max RSS comes from /usr/bin/time, whose
# small image is all the command starts from (a fork of this runner would count its own).
child_runner='
import os, sys, time
stats, command = sys.argv[1], ["/usr/bin/time", "-f", "%M", "-o"] + sys.argv[2:]
start = time.perf_counter()
pid = os.fork()
if pid == 0:
    try:
        os.execv(command[0], command)
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
wall = time.perf_counter() - start
code = os.waitstatus_to_exitcode(status)
with open(stats, "w") as out:
    print(code if code >= 0 else 128 - code, wall * 1e3,
          (usage.ru_utime + usage.ru_stime) * 1e3, file=out)
'

# rss EXPECTED_STATUS COMMAND...: runs COMMAND (a program), checks its exit status, keeps
# the largest max RSS in max_kb and adds the command's wall and CPU time to run_ms and
# run_cpu_ms.
rss() {
    local expected=$1 stats memory status kb wall cpu
    shift
    stats=$(mktemp)
    memory=$(mktemp)
    python3 -c "$child_runner" "$stats" "$memory" "$@"
    read -r status wall cpu <"$stats"
    kb=$(tail -n 1 "$memory")
    rm -f "$stats" "$memory"
    if [ "$status" -ne "$expected" ]; then
        echo "benchmark: '$*' ended with status $status, expected $expected" >&2
        exit 1
    fi
    [ "$kb" -gt "$max_kb" ] && max_kb=$kb
    run_ms=$(awk -v a="${run_ms:-0}" -v b="$wall" 'BEGIN { printf "%.3f", a + b }')
    run_cpu_ms=$(awk -v a="${run_cpu_ms:-0}" -v b="$cpu" 'BEGIN { printf "%.3f", a + b }')
    return 0
}

# time_run COMMAND...: one timed run of COMMAND (a shell function); sets run_ms and
# run_cpu_ms to the wall and CPU time of the programs it ran under `rss`.
time_run() {
    run_ms=0
    run_cpu_ms=0
    "$@"
}

# round_order ROUND CASE...: the cases in their order, and in the reverse order every other
# round, so that no case always runs on a machine that the same case before it left warmer
# or busier.
round_order() {
    local round=$1
    shift
    if ((round % 2)); then
        printf '%s\n' "$@" | tac | tr '\n' ' '
    else
        echo "$*"
    fi
}

# median VALUES...: the middle value (the mean of the middle two for an even count).
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# middle_half VALUES...: the first and third quartiles, "q1-q3", of how the values spread.
middle_half() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        printf "%.2f-%.2f", v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)] }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
difference() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; printf "%.3f", (d > 0 ? d : 0) }'; }

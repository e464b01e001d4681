#!/usr/bin/env bash
# The real window: Buy waiting for a lock another program holds on the stock shows that it
# waits while it waits (nothing else draws then), and stores the record once the lock goes.
source "$(dirname "$0")/lib.sh"

start_to_menu

# Another program holds a read lock on the stock the menu made, until told to let go.
mkdir "$SCRATCH/helper"
python3 - "$SCRATCH/book" "$SCRATCH/helper" <<'PYTHON' &
import fcntl, os, sys, time
stock = open(sys.argv[1], "rb")
fcntl.lockf(stock, fcntl.LOCK_SH)
open(os.path.join(sys.argv[2], "held"), "w").close()
while not os.path.exists(os.path.join(sys.argv[2], "release")):
    time.sleep(0.05)
PYTHON
HELPER_PID=$!
# However the test ends, the helper lets go first, so that the program can be ended.
trap 'touch "$SCRATCH/helper/release"; wait "$HELPER_PID" 2>/dev/null; cleanup' EXIT
wait_until 20 test -e "$SCRATCH/helper/held" || fail "the helper never held its lock"

type_keys "1"
press_keys Return
type_keys "ab cd 5"
press_keys Return
wait_for_trace_line 'print "\n\t\tAnother program is using the stock; waiting for it..."'
# The message's row, below "Enter No. Of Copies": white text on Buy's red while it waits.
wait_until 20 screen_area_has_colour 128 128 400 16 FFFFFF ||
    fail "the window does not show that Buy waits for the lock"
[ "$(stat -c %s "$SCRATCH/book")" -eq 0 ] || fail "the stock changed under another's lock"

touch "$SCRATCH/helper/release"
wait "$HELPER_PID"
wait_for_trace_line 'print " finished."'
type_keys "x"
wait_for_trace_line 'outtextxy 250 410 "Do You Want To Continue:"'
type_keys "n"
press_keys Return
wait_for_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS, expected 0"
[ "$(stat -c %s "$SCRATCH/book")" -eq 42 ] || fail "the record was not stored once the lock went"
echo "PASS"

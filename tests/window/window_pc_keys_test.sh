#!/usr/bin/env bash
# Alt and Ctrl in the window as on a PC: Alt+letter is 0 and the key's scan code (so Alt+X at
# the exit question goes back to the menu, drawn in blue), Ctrl+letter its control code.
source "$(dirname "$0")/lib.sh"

start_window

# Alt+X at the title: its key wait takes the 0, the credits' wait the scan code of X, 45.
wait_for_trace_line 'outtextxy 115 200 "B O O K - S H O P"'
press_keys alt+x
wait_for_trace_line 'outtextxy 20 400 "ENTER UR CHOICE:"'
waits=$(grep '^getch ' "$SCRATCH/trace" | tr '\n' ' ')
[ "$waits" = "getch 0 getch 45 " ] ||
    fail "Alt+X at the title gave the key waits: $waits, not 0 then 45"

type_keys "6"
press_keys Return
wait_for_trace_line 'outtextxy 150 200 "NOW YOU WANT TO GO"'
press_keys alt+x
wait_until 20 trace_line_count_is 2 'outtextxy 20 400 "ENTER UR CHOICE:"' ||
    fail "Alt+X at the exit question did not bring the menu back"
# The menu after an abandoned Exit is drawn in blue: the first entry's text.
wait_until 20 screen_area_has_colour 250 100 150 30 0000AA ||
    fail "no blue menu text near (250, 100) after Alt+X at the exit question"
trace_line_count_is 2 'getch 0' || fail "Alt+X at the question was not a 0"

# Ctrl+A is 1: a key like any other at the question, then at the farewell.
type_keys "6"
press_keys Return
wait_until 20 trace_line_count_is 2 'outtextxy 150 200 "NOW YOU WANT TO GO"' ||
    fail "the exit question did not come a second time"
press_keys ctrl+a
wait_for_trace_line 'outtextxy 150 200 "\"THANKS FOR VISITING\""'
press_keys ctrl+a
wait_for_exit
[ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, expected 1"
last_waits=$(grep '^getch ' "$SCRATCH/trace" | tail -n 2 | tr '\n' ' ')
[ "$last_waits" = "getch 1 getch 1 " ] || fail "Ctrl+A at the question and farewell gave: $last_waits"
echo "PASS"

#!/usr/bin/env bash
# The window's keys: Ctrl+F5 and Alt+Enter stay in the window, text arrives in code page
# 437, and a cursor key reaches the program as 0 and its scan code.
source "$(dirname "$0")/lib.sh"

start_to_menu

# Ctrl+F5: the shown screen as a PNG in the current directory, first free number.
press_keys ctrl+F5
wait_until 20 test -s "$SCRATCH/bookshop-0001.png" || fail "Ctrl+F5 saved no bookshop-0001.png"
press_keys ctrl+F5
wait_until 20 test -s "$SCRATCH/bookshop-0002.png" || fail "a second Ctrl+F5 saved no bookshop-0002.png"
saved=$(convert "$SCRATCH/bookshop-0001.png" -format '%w %h %[hex:p{30,240}]' info: | cut -c1-14)
[ "$saved" = "640 480 00AA00" ] || fail "Ctrl+F5's screenshot is \"$saved\", expected 640x480 on 00AA00"

# é is byte 130 in code page 437; it is not a number, so the menu comes back.
type_keys "é"
press_keys Return
wait_for_trace_line 'readline formatted "\202"'
first_line=$(grep -m 1 '^readline ' "$SCRATCH/trace")
[ "$first_line" = 'readline formatted "\202"' ] ||
    fail "the first line typed was $first_line: a window key reached the program"

# Alt+Enter twice: full screen and back, and no Enter for the program: the next line
# typed must be the choice itself.
press_keys alt+Return
press_keys alt+Return
xdotool windowfocus --sync "$WINDOW" || fail "cannot focus the window again"

# At the exit question a cursor key goes back to the menu.
type_keys "6"
press_keys Return
wait_for_trace_line 'outtextxy 150 200 "NOW YOU WANT TO GO"'
second_line=$(grep '^readline ' "$SCRATCH/trace" | sed -n 2p)
[ "$second_line" = 'readline formatted "6"' ] ||
    fail "the line typed after Alt+Enter was $second_line, not the choice 6"
press_keys Up
wait_for_trace_line 'getch 0'
wait_until 20 trace_line_count_is 3 'outtextxy 20 400 "ENTER UR CHOICE:"' ||
    fail "the menu was not drawn again after the cursor key"

leave_through_exit
echo "PASS"

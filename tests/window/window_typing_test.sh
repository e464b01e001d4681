#!/usr/bin/env bash
# The real window: a typed choice is echoed at the console cursor; Buy stores what is typed.
source "$(dirname "$0")/lib.sh"

start_to_menu

# The choice is read at column 55, row 25: the cell from (432, 384), 8 x 16 pixels.
wait_until 20 screen_pixel_is 436 392 00AA00 ||
    fail "the choice's cell is $(pixel_at 436 392) before typing, not the green 00AA00"
area_has_colour 432 384 8 16 FFFFFF && fail "white in the choice's cell before typing"

type_keys "1"
wait_until 20 screen_area_has_colour 432 384 8 16 FFFFFF ||
    fail "the typed 1 was not echoed in the cell at column 55, row 25"
area_has_colour 432 384 8 16 00AA00 || fail "the echoed 1 is not on the menu's green"
area_has_colour 432 384 8 16 000000 && fail "black in the echoed 1's cell"
# Nothing was echoed in the next cell yet.
area_has_colour 440 384 8 16 FFFFFF && fail "white in the cell after the echoed 1"

# Keys queue in order, so Buy's record can be typed while its screen is drawn.
press_keys Return
type_keys "ab cd 5"
press_keys Return
# After the record comes a key press, then the continue prompt's answer.
wait_for_trace_line 'readline formatted "ab cd 5"'
type_keys "x"
wait_for_trace_line 'outtextxy 250 410 "Do You Want To Continue:"'
type_keys "n"
press_keys Return
wait_for_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS, expected 0"

size=$(stat -c %s "$SCRATCH/book")
[ "$size" -eq 42 ] || fail "the stock file holds $size bytes, not one 42-byte record"
head -c 2 "$SCRATCH/book" | grep -q '^ab$' || fail "the stored title is not \"ab\""
echo "PASS"

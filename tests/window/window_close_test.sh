#!/usr/bin/env bash
# Closing the window ends the program at once with status 0, and a half-typed record is not stored.
source "$(dirname "$0")/lib.sh"

start_to_menu

type_keys "1"
press_keys Return
wait_for_trace_line 'readline formatted "1"'
wait_for_trace_line 'print "\n\n\n\t\tEnter Name Of Book  :\t"'
wait_until 20 screen_pixel_is 30 240 AA0000 || fail "Buy's red screen never showed"
type_keys "half"
# The title's echo after the prompt: columns 41 to 44 of row 5, from (320, 64).
wait_until 20 screen_area_has_colour 320 64 32 16 FFFFFF || fail "the typed title was not echoed"
close_window || fail "could not ask the window to close"
wait_for_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after closing the window, expected 0"
size=$(stat -c %s "$SCRATCH/book")
[ "$size" -eq 0 ] || fail "the stock file holds $size bytes after a half-typed record, not 0"
echo "PASS"

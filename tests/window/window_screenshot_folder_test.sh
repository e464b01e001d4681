#!/usr/bin/env bash
# Ctrl+F5 with BOOKSHOP_PICTURES_DIR, as the desktop launcher starts the program: the
# screenshot goes to that folder, made when missing, and nothing to the current directory; a
# name another took meanwhile is passed over, never written into.
source "$(dirname "$0")/lib.sh"

pictures=$SCRATCH/home/Pictures
export BOOKSHOP_PICTURES_DIR=$pictures
start_to_menu

press_keys ctrl+F5
wait_until 20 test -s "$pictures/bookshop-0001.png" ||
    fail "Ctrl+F5 saved nothing in $pictures: $(ls -R "$SCRATCH/home" 2>&1)"
saved=$(convert "$pictures/bookshop-0001.png" -format '%w %h %[hex:p{30,240}]' info: | cut -c1-14)
[ "$saved" = "640 480 00AA00" ] || fail "the screenshot is \"$saved\", expected 640x480 on 00AA00"
shots_here=$(find "$SCRATCH" -maxdepth 1 -name 'bookshop-*.png')
[ -z "$shots_here" ] || fail "a screenshot went to the current directory too: $shots_here"

# The next names taken meanwhile, by a link planted to where another would find a file and by
# a file: the screenshot takes the first free name and writes through and over neither.
ln -s "$SCRATCH/planted" "$pictures/bookshop-0002.png"
printf 'kept' >"$pictures/bookshop-0003.png"
press_keys ctrl+F5
wait_until 20 test -s "$pictures/bookshop-0004.png" ||
    fail "the second Ctrl+F5 saved no bookshop-0004.png: $(ls -l "$pictures" 2>&1)"
[ ! -e "$SCRATCH/planted" ] || fail "the screenshot was written through a planted link"
[ "$(cat "$pictures/bookshop-0003.png")" = kept ] || fail "the screenshot was written over a file"

leave_through_exit
echo "PASS"

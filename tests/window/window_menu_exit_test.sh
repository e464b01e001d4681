#!/usr/bin/env bash
# The real window: it carries the program's icon, the menu shows on green with white text, and
# choice 6 leaves with status 1.
source "$(dirname "$0")/lib.sh"

start_to_menu
[ "$SCALE" -eq 2 ] || fail "on a 1280x1024 desktop the window should be scaled 2x, not ${SCALE}x"

# The icon that task bars and window lists show: xprop draws it from _NET_WM_ICON.
icon=$(xprop -id "$WINDOW" _NET_WM_ICON) || fail "xprop cannot read the window's properties"
grep -q 'Icon (64 x 64):' <<<"$icon" || fail "the window has no 64 x 64 icon: $icon"

# Inside the border, away from any text: the menu's green background (start_to_menu waited
# for it at (30, 240)).
[ "$(pixel_at 600 60)" = 00AA00 ] || fail "menu background at (600, 60) is $(pixel_at 600 60)"
# The first entry, "1 . TO BUY" from (250, 100), in the white left by the credits.
area_has_colour 250 100 150 30 FFFFFF || fail "no white menu text near (250, 100)"

leave_through_exit
echo "PASS"

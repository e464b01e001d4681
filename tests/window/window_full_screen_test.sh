#!/usr/bin/env bash
# Full screen at 1600 x 1200 under a window manager, drawn as the browser page draws such a
# size: 2.5 times is no whole factor within 90 %, so the screen is drawn sharp at 2 and scaled
# smoothly the rest of the way, and every stroke keeps one width. The grabbed screen must be
# the headless display's screenshot after the same keys, scaled by that rule, and far from it
# scaled 2.5 times by nearest pixels (strokes of 2 and 3 pixels). A resized window follows the
# same rule.
source "$(dirname "$0")/lib.sh"

XVFB_SIZE=1600x1200
start_xvfb
start_window_manager
start_bookshop
read_window_geometry
pass_title_and_credits
wait_for_trace_line 'outtextxy 20 400 "ENTER UR CHOICE:"'

# The same screen from the headless display.
(cd "$SCRATCH" && mkdir headless && cd headless &&
    printf '  ' | BOOKSHOP_DISPLAY=headless BOOKSHOP_SCREENSHOT="$SCRATCH/menu.png" \
        "$BOOKSHOP" >/dev/null 2>&1)
[ -s "$SCRATCH/menu.png" ] || fail "the headless display saved no menu screenshot"
convert "$SCRATCH/menu.png" -filter point -resize 200% -filter triangle -resize '1600x1200!' \
    "$SCRATCH/expected.png"
convert "$SCRATCH/menu.png" -filter point -resize '1600x1200!' "$SCRATCH/nearest.png"

press_keys alt+Return
full_screen() {
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    [ "$WIDTH" -eq 1600 ] && [ "$HEIGHT" -eq 1200 ]
}
wait_until 20 full_screen || fail "the window is ${WIDTH}x${HEIGHT} after Alt+Enter, not 1600x1200"

# The normalised root-mean-square difference of the grabbed screen from `$1`.
difference_from() {
    compare -metric RMSE "$SHOT" "$1" null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}
smooth_enough() {
    take_screenshot || return 1
    awk -v value="$(difference_from "$SCRATCH/expected.png")" 'BEGIN { exit !(value < 0.03) }'
}
wait_until 20 smooth_enough ||
    fail "full screen differs by $(difference_from "$SCRATCH/expected.png") from the screen" \
         "drawn at 2 and scaled smoothly to 1600x1200"
smooth=$(difference_from "$SCRATCH/expected.png")
nearest=$(difference_from "$SCRATCH/nearest.png")
awk -v smooth="$smooth" -v nearest="$nearest" 'BEGIN { exit !(smooth * 3 < nearest) }' ||
    fail "full screen is as near nearest pixels at 2.5 ($nearest) as the smooth rule ($smooth)"

press_keys alt+Return
wait_until 20 eval '! full_screen' || fail "Alt+Enter did not leave full screen"

# A window resized to 1000 x 750 (1.5625 times: no whole factor within 90 %) is drawn by the
# same rule: sharp at 1, then smoothly.
xdotool windowsize --sync "$WINDOW" 1000 750 || fail "cannot resize the window"
convert "$SCRATCH/menu.png" -filter triangle -resize '1000x750!' "$SCRATCH/resized.png"
resized_smoothly() {
    import -window "$WINDOW" "$SHOT" 2>/dev/null || return 1
    [ "$(identify -format %wx%h "$SHOT")" = 1000x750 ] || return 1
    awk -v value="$(difference_from "$SCRATCH/resized.png")" 'BEGIN { exit !(value < 0.03) }'
}
wait_until 20 resized_smoothly ||
    fail "the resized window ($(identify -format %wx%h "$SHOT")) differs by" \
         "$(difference_from "$SCRATCH/resized.png") from the screen scaled smoothly to 1000x750"
echo "full screen: $smooth from the smooth rule, $nearest from nearest pixels at 2.5;" \
     "resized: $(difference_from "$SCRATCH/resized.png")"

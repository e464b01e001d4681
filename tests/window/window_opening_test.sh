#!/usr/bin/env bash
# The opening as a person sees it: the window is grabbed again and again while it plays, and
# the falling and rising balls (green, yellow, brown and blue) must be in the grabbed frames
# before the cyan disc, in every one once the first ball frame is up.
source "$(dirname "$0")/lib.sh"

BALL_COLOURS="00AA00 FFFF55 AA5500 0000AA"

# The ball colours found in a grabbed frame, one a line.
ball_colours_in() {
    local histogram colour
    histogram=$(convert "$1" -depth 8 -format %c histogram:info:) || fail "cannot read $1"
    for colour in $BALL_COLOURS; do
        grep -qi "#$colour" <<<"$histogram" && echo "$colour"
    done
}

start_xvfb
launch_bookshop

# The disc starts with the opening's first 10 ms delay. A frame counts only when that delay
# was still not traced after its grab ended: each line is traced before it is shown.
frames=0
for ((grab = 1; grab <= 500; ++grab)); do
    trace_has_line 'delay 10' && break
    import -window "$WINDOW" "$SCRATCH/frame-$grab.png" 2>/dev/null || fail "cannot grab the window"
    trace_has_line 'delay 10' && break
    frames=$grab
done
wait_for_trace_line 'delay 10'
[ "$frames" -ge 3 ] || fail "only $frames frames were grabbed before the disc; too few to judge"

seen=""
first_ball_frame=""
for ((frame = 1; frame <= frames; ++frame)); do
    found=$(ball_colours_in "$SCRATCH/frame-$frame.png")
    if [ -n "$found" ]; then
        first_ball_frame=${first_ball_frame:-$frame}
        seen="$seen $found"
    elif [ -n "$first_ball_frame" ]; then
        fail "grabbed frame $frame of $frames shows no ball after frame $first_ball_frame did"
    fi
done
[ -n "$first_ball_frame" ] || fail "none of the $frames frames grabbed before the disc shows a ball"
for colour in $BALL_COLOURS; do
    grep -q "$colour" <<<"$seen" || fail "no grabbed frame before the disc shows the colour $colour"
done

focus_window
pass_title_and_credits
leave_through_exit
echo "PASS: $frames frames grabbed before the disc, balls from frame $first_ball_frame on"

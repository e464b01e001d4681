#!/usr/bin/env bash
# With no display server the program refuses to run invisibly: the BGI error, status 255, and
# a last line on standard error that says in plain words what is missing and what to do.
source "$(dirname "$0")/lib.sh"

expected=$(printf '\nBGI Error: Graphics not initialized (use '"'"'initgraph'"'"')\n\n_')
expected=${expected%_}
no_display="bookshop: no display found: the window needs a graphical desktop (X11 or Wayland); \
in a terminal, set BOOKSHOP_DISPLAY=terminal; to run without one, set BOOKSHOP_DISPLAY=headless and give the keys on standard input"

# Runs the program with the given environment changes and checks the refusal.
expect_refusal() {
    local label=$1
    shift
    local status=0
    (cd "$SCRATCH" && env "$@" timeout 60 "$BOOKSHOP" </dev/null >"$SCRATCH/stdout" \
        2>"$SCRATCH/stderr") || status=$?
    [ "$status" -eq 255 ] || fail "$label: exit status $status, expected 255"
    local shown
    shown=$(cat "$SCRATCH/stdout"; printf _)
    shown=${shown%_}
    [ "$shown" = "$expected" ] ||
        fail "$label: standard output was $(printf %q "$shown"), expected $(printf %q "$expected")"
    # SDL or the libraries below it may say things of their own before it.
    [ "$(tail -n 1 "$SCRATCH/stderr")" = "$no_display" ] ||
        fail "$label: standard error ended with: $(tail -n 1 "$SCRATCH/stderr")"
}

# SDL itself falls back to its offscreen driver here; that must count as no screen.
expect_refusal "no display server" -u DISPLAY -u WAYLAND_DISPLAY -u BOOKSHOP_DISPLAY \
    -u SDL_VIDEODRIVER
expect_refusal "no display server, window asked for" -u DISPLAY -u WAYLAND_DISPLAY \
    -u SDL_VIDEODRIVER BOOKSHOP_DISPLAY=window

# Even with a display server, the drivers that show nothing are refused.
start_xvfb
expect_refusal "offscreen driver" -u BOOKSHOP_DISPLAY SDL_VIDEODRIVER=offscreen
expect_refusal "dummy driver" -u BOOKSHOP_DISPLAY SDL_VIDEODRIVER=dummy

# A bad setting is refused before any screen is tried.
status=0
(cd "$SCRATCH" && BOOKSHOP_DISPLAY=bogus "$BOOKSHOP" </dev/null >"$SCRATCH/stdout" \
    2>"$SCRATCH/stderr") || status=$?
[ "$status" -eq 2 ] || fail "BOOKSHOP_DISPLAY=bogus: exit status $status, expected 2"
[ "$(cat "$SCRATCH/stderr")" = 'bookshop: BOOKSHOP_DISPLAY must be "window", "headless" or "terminal", not "bogus"' ] ||
    fail "BOOKSHOP_DISPLAY=bogus: message was $(cat "$SCRATCH/stderr")"
echo "PASS"

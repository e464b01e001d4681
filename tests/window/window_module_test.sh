#!/usr/bin/env bash
# The window's libraries are loaded only when a window is wanted: the headless program,
# --help, --version, a start with no desktop and bookshop-stock load neither SDL2 nor what
# it brings; choosing the window loads them; a program whose window module is missing says
# so, then what it says of a missing desktop. $2 is the built bookshop-stock.
source "$(dirname "$0")/lib.sh"

STOCK_TOOL=$(realpath "$2")
no_display="bookshop: no display found: the window needs a graphical desktop (X11 or Wayland); \
in a terminal, set BOOKSHOP_DISPLAY=terminal; to run without one, set BOOKSHOP_DISPLAY=headless and give the keys on standard input"
# SDL2 and a few of the libraries it loads.
window_libraries='libSDL2|libX11|libwayland-client|libpulse|libasound'

# Runs `env ARGS...` in the scratch directory, its keys `keys`, and leaves the shared objects
# the dynamic loader loaded for it in $SCRATCH/loaded.
run_listing_loads() {
    local keys=$1
    shift
    rm -f "$SCRATCH"/loads.*
    (cd "$SCRATCH" && printf '%s' "$keys" | LD_DEBUG=files LD_DEBUG_OUTPUT="$SCRATCH/loads" \
        env "$@" >"$SCRATCH/stdout" 2>"$SCRATCH/stderr") || true
    cat "$SCRATCH"/loads.* | grep -o 'file=[^ ]*' | sort -u >"$SCRATCH/loaded"
    [ -s "$SCRATCH/loaded" ] || fail "the dynamic loader listed nothing for: $*"
}

expect_no_window_libraries() {
    local label=$1
    shift
    run_listing_loads "  " "$@"
    if grep -E "$window_libraries" "$SCRATCH/loaded" >&2; then
        fail "$label loaded the window's libraries (above)"
    fi
}

expect_no_window_libraries "the headless program" BOOKSHOP_DISPLAY=headless "$BOOKSHOP"
expect_no_window_libraries "--help" "$BOOKSHOP" --help
expect_no_window_libraries "--version" "$BOOKSHOP" --version
expect_no_window_libraries "a start with no desktop" -u DISPLAY -u WAYLAND_DISPLAY \
    -u SDL_VIDEODRIVER -u BOOKSHOP_DISPLAY "$BOOKSHOP"
[ "$(tail -n 1 "$SCRATCH/stderr")" = "$no_display" ] ||
    fail "no desktop: standard error ended with: $(tail -n 1 "$SCRATCH/stderr")"
expect_no_window_libraries "bookshop-stock" "$STOCK_TOOL" list

# The window chosen: its module and SDL are loaded (SDL's offscreen driver is then refused).
start_xvfb
run_listing_loads "" -u BOOKSHOP_DISPLAY SDL_VIDEODRIVER=offscreen "$BOOKSHOP"
grep -q 'bookshop-window-sdl.so' "$SCRATCH/loaded" || fail "the window's module was not loaded"
grep -q 'libSDL2' "$SCRATCH/loaded" || fail "SDL2 was not loaded for the window"

# The program alone, without its module beside it or in its installed folder.
mkdir "$SCRATCH/bin"
cp "$BOOKSHOP" "$SCRATCH/bin/bookshop"
status=0
(cd "$SCRATCH" && env -u BOOKSHOP_DISPLAY "$SCRATCH/bin/bookshop" </dev/null \
    >"$SCRATCH/stdout" 2>"$SCRATCH/stderr") || status=$?
[ "$status" -eq 255 ] || fail "missing module: exit status $status, expected 255"
grep -q '^bookshop: cannot load the window: .*bookshop-window-sdl\.so' "$SCRATCH/stderr" ||
    fail "missing module: the module is not named"
[ "$(tail -n 1 "$SCRATCH/stderr")" = "$no_display" ] ||
    fail "missing module: standard error ended with: $(tail -n 1 "$SCRATCH/stderr")"
echo "PASS"

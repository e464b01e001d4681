# Shared helpers of the window tests: a private Xvfb, the program in a scratch
# directory, polling with deadlines, and pixels read from screenshots of the window.
# Sourced by each *_test.sh; $1 of the test is the path of the built program.

set -u

BOOKSHOP=$(realpath "$1")

# In a sanitizer build, the window stack (SDL, X11, Mesa, D-Bus) leaves leaks of its
# own at exit that would turn every exit status into the leak checker's. Leaks are
# checked without it by the unit and headless tests; every other check stays on, and
# a sanitizer's failure gets a status of its own, never the program's 1.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:exitcode=66"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=67"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/bookshop-window-XXXXXX")
XVFB_PID=
WINDOW_MANAGER_PID=
BOOKSHOP_PID=
WINDOW=

cleanup() {
    if [ -n "$BOOKSHOP_PID" ] && kill -0 "$BOOKSHOP_PID" 2>/dev/null; then
        kill "$BOOKSHOP_PID" 2>/dev/null
        wait "$BOOKSHOP_PID" 2>/dev/null
    fi
    if [ -n "$WINDOW_MANAGER_PID" ]; then
        kill "$WINDOW_MANAGER_PID" 2>/dev/null
        wait "$WINDOW_MANAGER_PID" 2>/dev/null
    fi
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    rm -rf "$SCRATCH"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$SCRATCH/trace" ]; then
        echo "--- last trace lines:" >&2
        tail -n 15 "$SCRATCH/trace" >&2
    fi
    if [ -s "$SCRATCH/stdout" ]; then
        echo "--- program's standard output:" >&2
        cat "$SCRATCH/stdout" >&2
    fi
    if [ -f "$SCRATCH/stderr" ]; then
        echo "--- program's standard error:" >&2
        cat "$SCRATCH/stderr" >&2
    fi
    exit 1
}

# Polls `command...` every 0.1 s until it succeeds or `seconds` have passed.
wait_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.1
    done
}

# The characters beyond the US layout that the tests type, each with its keysym. Each gets a
# key of its own in the server's keymap (give_typed_characters_keys): for a character the
# keymap lacks, `xdotool type` binds a spare keycode, sends the key and restores the keymap at
# once, and a program that reads the key after the restore (a loaded machine) finds no
# keysym on it, and so no text.
TYPED_BEYOND_US=(é:eacute)

# Loads the server's keymap with a key for each of TYPED_BEYOND_US, from keycode 248 (empty in
# the default keymap) down, keys no test presses, so that nothing is remapped while typing. setxkbmap and xkbcomp
# are x11-xkb-utils', which the X server needs itself.
give_typed_characters_keys() {
    local folder="$SCRATCH/xkb/symbols" entry keycode=248
    mkdir -p "$folder"
    {
        echo 'xkb_symbols "typed" {'
        for entry in "${TYPED_BEYOND_US[@]}"; do
            echo "    key <I$keycode> { [ ${entry#*:} ] };"
            keycode=$((keycode - 1))
        done
        echo '};'
    } >"$folder/window-tests"
    setxkbmap -print |
        sed 's/\(xkb_symbols *{ *include "[^"]*\)"/\1+window-tests(typed)"/' |
        xkbcomp -w 0 -I"$SCRATCH/xkb" - "$DISPLAY" >"$SCRATCH/xkbcomp.log" 2>&1 ||
        fail "cannot load the keymap: $(cat "$SCRATCH/xkbcomp.log")"
}

# Starts our own X server on a free display number, exports DISPLAY, and returns once the
# server accepts connections and has the tests' keymap. XVFB_SIZE (WIDTHxHEIGHT) sets its
# screen's size. -noreset: by default the server resets whenever its last client leaves (each
# short xdotool call before the program connects), refusing whoever connects meanwhile (the
# program then finds no display) and dropping the keymap loaded here.
start_xvfb() {
    command -v Xvfb >/dev/null || fail "Xvfb is not installed"
    local number_file="$SCRATCH/display-number"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SIZE:-1280x1024}x24" -nolisten tcp -noreset \
        3>"$number_file" >"$SCRATCH/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_until 20 test -s "$number_file" ||
        fail "Xvfb did not start: $(cat "$SCRATCH/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$number_file")"
    unset WAYLAND_DISPLAY
    wait_until 20 eval 'xdpyinfo >/dev/null 2>&1' ||
        fail "Xvfb on $DISPLAY accepts no connection: $(cat "$SCRATCH/xvfb.log")"
    give_typed_characters_keys
}

# Starts the program in the window, in the scratch directory, with its trace there, sets
# WINDOW, and returns once the window shows the program's first frame: the window is mapped
# and the trace has reached the opening's first delay, before which that frame is presented
# (the opening is then playing). A program that ends before that fails the test with its exit
# status and what it printed.
# A window manager on the display (openbox, as small as they come), so that full screen and
# resizing go through one as on a desktop; ready once it has claimed the screen.
start_window_manager() {
    command -v openbox >/dev/null || fail "openbox is not installed"
    HOME="$SCRATCH" openbox --sm-disable >"$SCRATCH/openbox.log" 2>&1 &
    WINDOW_MANAGER_PID=$!
    wait_until 20 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        fail "openbox did not start: $(cat "$SCRATCH/openbox.log")"
}

launch_bookshop() {
    (
        cd "$SCRATCH" || exit 99
        unset BOOKSHOP_SCREENSHOT BOOKSHOP_SCREENS
        BOOKSHOP_DISPLAY=window BOOKSHOP_TRACE="$SCRATCH/trace" \
            exec "$BOOKSHOP" </dev/null >"$SCRATCH/stdout" 2>"$SCRATCH/stderr"
    ) &
    BOOKSHOP_PID=$!
    # A deadline rather than a count of tries: on a loaded machine (a sanitized build, other
    # tests running) each search itself may take long.
    local deadline=$((SECONDS + 60)) status
    while [ "$SECONDS" -lt "$deadline" ]; do
        if [ -z "$WINDOW" ]; then
            WINDOW=$(xdotool search --onlyvisible --name '^Book Shop$' 2>/dev/null | head -n 1)
        fi
        if [ -n "$WINDOW" ] && grep -q '^delay ' "$SCRATCH/trace" 2>/dev/null; then
            return
        fi
        if ! kill -0 "$BOOKSHOP_PID" 2>/dev/null; then
            wait "$BOOKSHOP_PID"
            status=$?
            BOOKSHOP_PID=
            fail "the program ended with status $status before its window showed a frame"
        fi
        sleep 0.01
    done
    if [ -z "$WINDOW" ]; then
        fail "no window titled \"Book Shop\" appeared within 60 s"
    fi
    fail "the window showed no frame within 60 s"
}

# Gives the window the keyboard ourselves: there is no window manager. A window that has
# just been mapped may refuse the focus for a moment, so a few tries.
focus_window() {
    local attempt
    for ((attempt = 0; attempt < 10; ++attempt)); do
        xdotool windowfocus --sync "$WINDOW" 2>/dev/null && return
        sleep 0.2
    done
    fail "cannot focus the window"
}

start_bookshop() {
    launch_bookshop
    focus_window
}

trace_has_line() {
    grep -qxF -- "$1" "$SCRATCH/trace" 2>/dev/null
}

# Whether the trace holds the line `$2` exactly `$1` times.
trace_line_count_is() {
    [ "$(grep -cxF -- "$2" "$SCRATCH/trace" 2>/dev/null)" -eq "$1" ]
}

wait_for_trace_line() {
    wait_until 60 trace_has_line "$1" || fail "the trace never showed: $1"
}

# Waits for the program to end and sets EXIT_STATUS.
wait_for_exit() {
    wait_until 30 eval '! kill -0 "$BOOKSHOP_PID" 2>/dev/null' ||
        fail "the program did not end"
    wait "$BOOKSHOP_PID"
    EXIT_STATUS=$?
    BOOKSHOP_PID=
}

# Types text; a character beyond ASCII must have its own key (TYPED_BEYOND_US), lest xdotool
# remap a key while the program may still be reading it.
type_keys() {
    local rest=$1 entry
    for entry in "${TYPED_BEYOND_US[@]}"; do
        rest=${rest//"${entry%%:*}"/}
    done
    rest=${rest//[ -~]/}
    [ -z "$rest" ] || fail "\"$rest\" has no key of its own: add it to TYPED_BEYOND_US"
    xdotool type --delay 30 -- "$1"
}

press_keys() {
    xdotool key --delay 30 -- "$@"
}

# One key for the opening's title, which may come while the opening still plays
# (keys queue), then one for the credits once they are drawn.
pass_title_and_credits() {
    type_keys " "
    wait_for_trace_line 'outtextxy 150 200 "*PELINO DORVETTI"'
    type_keys " "
}

# Our own X server and the program in it, its window focused and measured.
start_window() {
    start_xvfb
    start_bookshop
    read_window_geometry
}

# The program in its window, past the title and the credits, until its menu shows on green.
start_to_menu() {
    start_window
    pass_title_and_credits
    wait_for_trace_line 'outtextxy 20 400 "ENTER UR CHOICE:"'
    wait_until 20 screen_pixel_is 30 240 00AA00 ||
        fail "the menu never showed: (30, 240) is $(pixel_at 30 240), not its green 00AA00"
}

# From the menu: choice 6, a key at the question, a key at the farewell; the program must
# then end with status 1.
leave_through_exit() {
    type_keys "6"
    press_keys Return
    wait_for_trace_line 'outtextxy 150 200 "NOW YOU WANT TO GO"'
    type_keys "x"
    wait_for_trace_line 'outtextxy 150 200 "\"THANKS FOR VISITING\""'
    type_keys "x"
    wait_for_exit
    [ "$EXIT_STATUS" -eq 1 ] || fail "exit status $EXIT_STATUS, expected 1"
}

# The window's place and its whole-number scale, from its geometry.
read_window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    WINDOW_X=$X
    WINDOW_Y=$Y
    SCALE=$((WIDTH / 640))
    [ "$SCALE" -ge 1 ] && [ $((HEIGHT / 480)) -eq "$SCALE" ] ||
        fail "window is ${WIDTH}x${HEIGHT}, not a whole multiple of 640x480"
}

SHOT="$SCRATCH/shot.png"

take_screenshot() {
    import -window root "$SHOT" 2>/dev/null
}

# The colour of screen pixel (x, y) as RRGGBB, from the last screenshot.
pixel_at() {
    local x=$((WINDOW_X + $1 * SCALE)) y=$((WINDOW_Y + $2 * SCALE))
    convert "$SHOT" -format "%[hex:p{$x,$y}]" info: | cut -c1-6 | tr a-f A-F
}

# Whether the screen rectangle (x, y, width, height) holds a pixel of colour RRGGBB.
area_has_colour() {
    local x=$((WINDOW_X + $1 * SCALE)) y=$((WINDOW_Y + $2 * SCALE))
    local width=$(($3 * SCALE)) height=$(($4 * SCALE)) colour=$5
    convert "$SHOT" -crop "${width}x${height}+${x}+${y}" +repage -depth 8 \
        -format %c histogram:info: | grep -qi "#$colour"
}

# Screenshot until the screen pixel (x, y) shows colour RRGGBB.
screen_pixel_is() {
    take_screenshot && [ "$(pixel_at "$1" "$2")" = "$3" ]
}

screen_area_has_colour() {
    take_screenshot && area_has_colour "$@"
}

# Asks the window to close as a window manager's close button does: a WM_DELETE_WINDOW
# message (there is no window manager here, and xdotool cannot send one).
close_window() {
    python3 - "$WINDOW" <<'PYTHON'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
window = int(sys.argv[1])
event = ClientMessage()
event.type = 33  # ClientMessage
event.window = window
event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.format = 32
event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("XSendEvent failed")
x11.XFlush(display)
x11.XCloseDisplay(display)
PYTHON
}

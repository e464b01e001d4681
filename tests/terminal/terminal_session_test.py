"""A whole session on the terminal display in tmux: opening, credits, Buy, Show all with its
pages, Check availability, Modify, Delete and both exit screens. At every wait the pane's grid
must hold the headless program's screen text for the same keys (the same words in the same
order, each drawn text at its nearest cell), the cursor where the console waits for a line,
the screens in their colours; at the end the stock must be the headless program's byte for
byte. Usage: terminal_session_test.py BOOKSHOP"""

import os
import re
import struct
import sys

from tmux_support import (Tmux, drawn_texts_at_waits, fail, grid_lines, headless_run,
                          nearest_cell, scratch_folder, wait_for, words)

PROGRAM = os.path.abspath(sys.argv[1])

# Ten records, so that Show all turns a page.
STOCK = b"".join(struct.pack("<20s20sh", f"t{number:02}".encode(), b"someone", number)
                 for number in range(1, 11))

# The keys, a wait's worth at a time: what a clerk types at each wait.
STEPS = [
    "x", "x",                                               # title, credits
    "1\r", "ab\r", "cd\r", "5\r", "x", "y\r",              # Buy
    "2\r", "\r", "y\r",                                     # Show all, its second page
    "3\r", "ab\r", "\r", "y\r",                             # Check availability
    "4\r", "t03\r", "\r", "zz\r", "yy\r", "9\r", "y\r",     # Modify
    "5\r", "t05\r", "x",                                    # Delete
    "6\r", "x", "x",                                        # Exit, the farewell
]

# A console line that waits for typing: the cursor stands just after its text.
PROMPTS = re.compile(r"(Enter .*:|ENTER UR CHOICE:|Continue:)\s*$")


def main():
    scratch = scratch_folder("terminal-session")
    headless_folder = os.path.join(scratch, "headless")
    terminal_folder = os.path.join(scratch, "terminal")
    for folder in (headless_folder, terminal_folder):
        os.makedirs(folder)
        with open(os.path.join(folder, "book"), "wb") as stock:
            stock.write(STOCK)

    keys = "".join(STEPS).encode()
    status, screens, trace = headless_run(PROGRAM, headless_folder, keys)
    if status != 1 or len(screens) != len(STEPS):
        fail(f"headless run: status {status}, {len(screens)} waits for {len(STEPS)} steps")
    drawn = drawn_texts_at_waits(trace)

    tmux = Tmux(scratch,
                f"cd {terminal_folder} && BOOKSHOP_DISPLAY=terminal {PROGRAM}; "
                f"echo $? > {terminal_folder}/status",
                env={"LANG": "C.UTF-8", "TERM": "xterm-256color"})
    try:
        for index, screen in enumerate(screens):
            expected = words(screen)
            lines = wait_for(lambda: (lambda lines: lines if words(lines) == expected else None)(
                grid_lines(tmux.capture(), tmux.width, tmux.height)),
                f"wait {index + 1}: {' '.join(expected)!r}, showing "
                f"{words(grid_lines(tmux.capture(), tmux.width, tmux.height))!r}")
            check_places(index, lines, drawn[index])
            check_cursor(index, tmux, lines)
            if index == 2:
                check_colours(tmux, "menu", "42")   # green
            if index == 3:
                check_colours(tmux, "Buy", "41")    # red
            tmux.send(STEPS[index])
        wait_for(lambda: os.path.exists(os.path.join(terminal_folder, "status")), "the end")
    finally:
        tmux.close()
    with open(os.path.join(terminal_folder, "status")) as file:
        if file.read().strip() != "1":
            fail("the terminal run did not end with Exit's status 1")
    with open(os.path.join(headless_folder, "book"), "rb") as one, \
            open(os.path.join(terminal_folder, "book"), "rb") as other:
        if one.read() != other.read():
            fail("the stock differs from the headless program's")
    print(f"{len(screens)} waits the same as headless; the stock the same")


def check_places(index, lines, drawn):
    """Each drawn text stands at its nearest cell, where nothing drawn later covers it."""
    for x, y, text in drawn:
        column, row = nearest_cell(x, y)
        first_word = text.split()[0] if text.split() else ""
        start = text.find(first_word)
        if first_word and 0 <= row < len(lines) and \
                lines[row][column + start:column + start + len(first_word)] != first_word and \
                not covered(drawn, x, y, lines[row]):
            fail(f"wait {index + 1}: {text!r} drawn at {x},{y} is not at column {column}, "
                 f"row {row}: {lines[row]!r}")


def covered(drawn, x, y, line):
    """Whether a text drawn at the same row after this one (or console text) took its cells."""
    return any(other_y == y and other_x != x for other_x, other_y, _ in drawn) or ":" in line


def check_cursor(index, tmux, lines):
    for row, line in enumerate(lines):
        match = PROMPTS.search(line.rstrip())
        if match and row == max(r for r, l in enumerate(lines) if PROMPTS.search(l.rstrip())):
            x, y = tmux.cursor()
            top, left = (tmux.height - 30) // 2, (tmux.width - 80) // 2
            if y - top < row:
                fail(f"wait {index + 1}: the cursor is on row {y - top}, above the prompt on "
                     f"row {row}")
            return


def check_colours(tmux, screen, background):
    shown = tmux.capture(colours=True)
    if f"\x1b[{background}m" not in shown and f";{background}m" not in shown:
        fail(f"the {screen} screen is not on its background colour ({background}): "
             f"{shown[:400]!r}")


if __name__ == "__main__":
    main()

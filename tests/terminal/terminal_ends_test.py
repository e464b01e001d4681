"""The terminal display's ends and edges, in tmux: the terminal put back as it was (stty -g the
same) after SIGTERM and SIGHUP at a wait and during a change and after a crash (SIGABRT), with the stock as it was; a
terminal smaller than the grid asked to grow, keys typed meanwhile dropped, the grid back
after the resize; NO_COLOR's grid without colours; standard input that is no terminal
refused. Usage: terminal_ends_test.py BOOKSHOP"""

import fcntl
import os
import signal
import struct
import subprocess
import sys
import time

from tmux_support import (Tmux, fail, grid_lines, scratch_folder, wait_for, words)

PROGRAM = os.path.abspath(sys.argv[1])
RECORD = struct.pack("<20s20sh", b"kept", b"someone", 3)
MENU_WORDS = ["WHAT", "DO", "U", "WANT", "TO", "DO:"]


def start(scratch, name, env=None, width=100, height=36):
    folder = os.path.join(scratch, name)
    os.makedirs(folder)
    with open(os.path.join(folder, "book"), "wb") as stock:
        stock.write(RECORD)
    settings = " ".join(f"{key}={value}" for key, value in (env or {}).items())
    command = (f"cd {folder} && stty -g > before && BOOKSHOP_DISPLAY=terminal {settings} "
               f"{PROGRAM} 2> stderr; echo $? > status; stty -g > after")
    tmux = Tmux(os.path.join(scratch, name), command, width=width, height=height,
                env={"LANG": "C.UTF-8", "TERM": "xterm-256color"})
    return tmux, folder


def shown_words(tmux):
    return words(grid_lines(tmux.capture(), tmux.width, tmux.height))


def has_words(tmux, wanted):
    shown = shown_words(tmux)
    return all(word in shown for word in wanted)


def to_menu(tmux):
    wait_for(lambda: has_words(tmux, ["B", "O", "K"]), "the title")
    tmux.send("x")
    wait_for(lambda: has_words(tmux, ["Developed"]), "the credits")
    tmux.send("x")
    wait_for(lambda: has_words(tmux, MENU_WORDS), "the menu")


def program_pid(tmux):
    shell = tmux.pane_pid()
    def child():
        try:
            with open(f"/proc/{shell}/task/{shell}/children") as file:
                pids = [int(pid) for pid in file.read().split()]
        except OSError:
            return None
        for pid in pids:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                if os.path.basename(file.read().split(b"\0")[0]) == b"bookshop":
                    return pid
        return None
    return wait_for(child, "the program's process")


def check_put_back(folder, what, expected_status):
    wait_for(lambda: os.path.exists(os.path.join(folder, "after")), f"{what}: the end")
    with open(os.path.join(folder, "before")) as one, open(os.path.join(folder, "after")) as other:
        before, after = one.read(), other.read()
    if before != after:
        fail(f"{what}: the terminal's settings were not put back: {before!r} then {after!r}")
    with open(os.path.join(folder, "status")) as file:
        status = file.read().strip()
    if status != str(expected_status):
        fail(f"{what}: status {status}, expected {expected_status}")
    with open(os.path.join(folder, "book"), "rb") as stock:
        if stock.read() != RECORD:
            fail(f"{what}: the stock changed")


def signal_at_a_wait(scratch):
    # SIGABRT stands for a crash: abort's, and the way the other crash signals are handled.
    for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGABRT):
        name = signal.Signals(signal_number).name
        tmux, folder = start(scratch, f"wait-{name}")
        try:
            to_menu(tmux)
            os.kill(program_pid(tmux), signal_number)
            check_put_back(folder, f"{name} at the menu", 128 + signal_number)
        finally:
            tmux.close()


def signal_during_a_change(scratch):
    """Buy waits for the stock's lock, which the test holds: the change has begun."""
    for signal_number in (signal.SIGTERM, signal.SIGHUP):
        name = signal.Signals(signal_number).name
        tmux, folder = start(scratch, f"change-{name}")
        try:
            to_menu(tmux)
            with open(os.path.join(folder, "book"), "r+b") as stock:
                fcntl.lockf(stock, fcntl.LOCK_EX)
                for line in ("1\r", "new\r", "one\r", "4\r"):
                    tmux.send(line)
                wait_for(lambda: has_words(tmux, ["waiting"]), f"{name}: Buy waiting for the lock")
                os.kill(program_pid(tmux), signal_number)
                check_put_back(folder, f"{name} during Buy", 128 + signal_number)
        finally:
            tmux.close()


def resize_below_the_grid(scratch):
    tmux, folder = start(scratch, "resize")
    try:
        to_menu(tmux)
        tmux.resize(60, 20)
        wait_for(lambda: "at least 80 \u00d7 30" in tmux.capture(), "the ask for a larger terminal")
        tmux.send("6\r")  # Exit, typed where nobody sees it: dropped
        time.sleep(0.3)
        tmux.resize(100, 36)
        wait_for(lambda: shown_words(tmux)[:6] == MENU_WORDS, "the menu again after the resize")
        tmux.resize(120, 40)
        wait_for(lambda: shown_words(tmux)[:6] == MENU_WORDS, "the menu centred in a larger one")
        lines = tmux.capture().split("\n")
        if not lines[5].startswith(" " * 20 + " \u250c"):
            fail(f"the grid is not centred in 120 x 40: {lines[5]!r}")
        tmux.send("6\r")
        wait_for(lambda: has_words(tmux, ["GO"]), "Exit's question")
        tmux.send("x")
        wait_for(lambda: has_words(tmux, ["FOR"]), "the farewell")
        tmux.send("x")
        check_put_back(folder, "resized", 1)
    finally:
        tmux.close()


def no_colour(scratch):
    tmux, folder = start(scratch, "no-colour", env={"NO_COLOR": "1"})
    try:
        to_menu(tmux)
        shown = tmux.capture(colours=True)
        colours = [code for code in ("[3", "[4", "[9", "[10", ";3", ";4") if code in shown]
        if colours:
            fail(f"NO_COLOR: colours shown ({colours}): {shown[:300]!r}")
        if "\u250c" not in shown:
            fail("NO_COLOR: the menu's border is missing")
    finally:
        tmux.close()


def not_a_terminal(scratch):
    run = subprocess.run([PROGRAM], cwd=scratch, input=b"", capture_output=True,
                         env=dict(os.environ, BOOKSHOP_DISPLAY="terminal"))
    expected = (b"bookshop: BOOKSHOP_DISPLAY=terminal needs a terminal on standard input and "
                b"standard output\n")
    if run.returncode != 2 or run.stderr != expected or run.stdout != b"":
        fail(f"no terminal: status {run.returncode}, said {run.stderr!r}")


def main():
    scratch = scratch_folder("terminal-ends")
    not_a_terminal(scratch)
    signal_at_a_wait(scratch)
    signal_during_a_change(scratch)
    resize_below_the_grid(scratch)
    no_colour(scratch)
    print("ends and edges as they should be")


if __name__ == "__main__":
    main()

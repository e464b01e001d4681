"""Two tills over ssh on one stock: an sshd of the test's own on 127.0.0.1 (its own host key,
configuration and user key; never the system's) whose ForceCommand starts the program with the
terminal display in the shop's folder, as the README's recipe has it, and two `ssh -t` clients
in tmux. One Buy on each and a Delete leave every record right; a client killed in the middle
of a Buy leaves the stock as it was, and the other till goes on. Usage:
terminal_ssh_test.py BOOKSHOP"""

import os
import signal
import struct
import subprocess
import sys
import time

from ssh_server import Sshd
from tmux_support import Tmux, fail, grid_lines, scratch_folder, skip, wait_for, words

PROGRAM = os.path.abspath(sys.argv[1])
def record(title, author, copies):
    return struct.pack("<20s20sh", title.encode(), author.encode(), copies)


def shown(till):
    return words(grid_lines(till.capture(), till.width, till.height))


def wait_words(till, wanted, what):
    wait_for(lambda: all(word in shown(till) for word in wanted), what)


def to_menu(till, name):
    wait_words(till, ["B", "O", "K"], f"{name}: the title")
    till.send("x")
    wait_words(till, ["Developed"], f"{name}: the credits")
    till.send("x")
    wait_words(till, ["WHAT", "ENTER"], f"{name}: the menu")


def buy(till, name, title, author, copies):
    till.send("1\r")
    wait_words(till, ["Book"], f"{name}: Buy")
    for line in (title, author, str(copies)):
        till.send(line + "\r")
    # The record is stored before the wait for a key.
    time.sleep(0.2)
    till.send("x")
    wait_words(till, ["Continue:"], f"{name}: Buy's question")
    till.send("y\r")
    wait_words(till, ["WHAT", "ENTER"], f"{name}: the menu after Buy")


def login_or_skip(sshd):
    """A login without a terminal: the program refuses to run (status 2). An account that
    sshd will not let in (a locked root, as on many machines) cannot be tested here."""
    probe = subprocess.run(sshd.client_arguments("-T"), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=60)
    if probe.returncode == 2 and "needs a terminal" in probe.stderr:
        return
    with open(os.path.join(sshd.folder, "sshd.log")) as log:
        said = log.read()
    if "locked" in said or "not allowed" in said:
        skip(f"sshd does not let this user in: {said.strip().splitlines()[-1]}")
    fail(f"a login without a terminal: status {probe.returncode}, {probe.stderr!r}; sshd: {said}")


def stock_of(shop):
    with open(os.path.join(shop, "book"), "rb") as file:
        return file.read()


def main():
    scratch = scratch_folder("terminal-ssh")
    os.chmod(scratch, 0o700)
    shop = os.path.join(scratch, "shop")
    os.makedirs(shop)
    with open(os.path.join(shop, "book"), "wb") as stock:
        stock.write(record("old", "someone", 1))
    sshd = Sshd(scratch, f"cd {shop} && BOOKSHOP_DISPLAY=terminal exec {PROGRAM}")
    tills = []
    try:
        login_or_skip(sshd)
        env = {"LANG": "C.UTF-8", "TERM": "xterm-256color"}
        one = Tmux(scratch_folder("till-one"), sshd.client(), env=env)
        tills.append(one)
        two = Tmux(scratch_folder("till-two"), sshd.client(), env=env)
        tills.append(two)
        to_menu(one, "till one")
        to_menu(two, "till two")

        buy(one, "till one", "aa", "x", 1)
        buy(two, "till two", "bb", "y", 2)
        two.send("5\r")
        wait_words(two, ["DELETING:-"], "till two: Delete")
        two.send("old\r")
        wait_words(two, ["Press"], "till two: Delete done")
        two.send("x")
        wait_words(two, ["WHAT", "ENTER"], "till two: the menu after Delete")
        expected = record("aa", "x", 1) + record("bb", "y", 2)
        if stock_of(shop) != expected:
            fail(f"after two Buys and a Delete the stock is {stock_of(shop)!r}")

        # Till one's connection drops in the middle of a Buy.
        one.send("1\r")
        wait_words(one, ["Book"], "till one: Buy")
        one.send("cc\rz\r")
        wait_words(one, ["Copies"], "till one: the copies asked")
        one.send("7")
        os.kill(one.pane_pid(), signal.SIGKILL)
        wait_for(one.dead, "till one's client to end")
        if stock_of(shop) != expected:
            fail(f"a dropped Buy changed the stock: {stock_of(shop)!r}")

        buy(two, "till two", "dd", "w", 4)
        if stock_of(shop) != expected + record("dd", "w", 4):
            fail(f"after the dropped till the stock is {stock_of(shop)!r}")
        wait_for(lambda: programs_in(shop) == 1, "the dropped till's program to end", timeout=10)
    finally:
        for till in tills:
            till.close()
        sshd.stop()
    print("two tills over ssh: every record right; a dropped one changed nothing")


def programs_in(shop):
    """How many of the programs run in the shop's folder."""
    count = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                program = file.read().split(b"\0")[0]
            if program == PROGRAM.encode() and os.readlink(f"/proc/{pid}/cwd") == shop:
                count += 1
        except OSError:
            pass
    return count


if __name__ == "__main__":
    main()

"""The terminal display's figures, side by side with cat's on the same terminal: how long a key
takes to show on the screen (its echo at the menu's line, and Backspace's erasing), here on a
pseudo-terminal and over ssh to 127.0.0.1 (an sshd of its own, as the tests start it); the bytes
written for each screen change of a Buy; and the CPU used while it waits for a key.
Usage: python3 bench/terminal_figures.py build/bookshop   (RUNS rounds, 31 by default)"""

import atexit
import fcntl
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "terminal"))
from ssh_server import Sshd  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
RUNS = int(os.environ.get("RUNS", "31"))
END_OF_FRAME = b"\x1b[?2026l"


class OnTerminal:
    """A command on a pseudo-terminal of 100 x 36."""

    def __init__(self, command, cwd, env):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 36, 100, 0, 0))
        self.process = subprocess.Popen(command, cwd=cwd, env=env, stdin=slave, stdout=slave,
                                        stderr=slave, start_new_session=True)
        os.close(slave)
        self.seen = b""
        self.looked_at = 0  # where the last marker found ended

    def read_until(self, marker, timeout=20.0):
        """Reads until `marker` comes after the last one found; returns the bytes up to it."""
        start = self.looked_at
        deadline = time.monotonic() + timeout
        while (found := self.seen.find(marker, start)) < 0:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise SystemExit(f"timed out waiting for {marker!r}")
            self.seen += os.read(self.master, 65536)
        self.looked_at = found + len(marker)
        return self.seen[start:self.looked_at]

    def key_to_screen(self, key, marker):
        """Seconds from writing `key` to the screen's change ending in `marker`."""
        began = time.perf_counter()
        os.write(self.master, key)
        self.read_until(marker)
        return time.perf_counter() - began

    def end(self):
        self.process.kill()
        self.process.wait()
        os.close(self.master)


def to_menu(till):
    till.read_until(b"B O O K - S H O P")
    till.read_until(END_OF_FRAME)
    os.write(till.master, b"x")
    till.read_until(b"Developed By:-")
    os.write(till.master, b"x")
    till.read_until(b"ENTER UR CHOICE:")
    till.read_until(END_OF_FRAME)


def echo_latencies(till, end_of_change):
    """A digit typed and erased again, RUNS times: each its own change of the screen."""
    times = []
    for _ in range(RUNS):
        times.append(till.key_to_screen(b"1", end_of_change))
        times.append(till.key_to_screen(b"\x7f", end_of_change))
    return times


def cat_latencies(till):
    times = []
    for _ in range(RUNS):
        times.append(till.key_to_screen(b"1", b"1"))
    return times


def milliseconds(times):
    ordered = sorted(times)
    return statistics.median(ordered) * 1000, ordered[int(len(ordered) * 0.95) - 1] * 1000


def idle_cpu_ticks(pid, seconds=2.0):
    def ticks():
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime
    before = ticks()
    time.sleep(seconds)
    return ticks() - before


def buy_bytes(till):
    """The bytes written for each screen change of a Buy, from the menu back to the menu."""
    steps = [("choice 1 typed", b"1", END_OF_FRAME), ("Enter: the Buy screen", b"\r", b"Book"),
             ("title's first letter", b"a", END_OF_FRAME), ("its second", b"b", END_OF_FRAME),
             ("Enter: the author asked", b"\r", b"Author"), ("author typed", b"c", END_OF_FRAME),
             ("Enter: the copies asked", b"\r", b"Copies"), ("copies typed", b"5", END_OF_FRAME),
             ("Enter: stored, a key awaited", b"\r", END_OF_FRAME),
             ("a key: the question", b"x", b"Continue:"), ("y typed", b"y", END_OF_FRAME),
             ("Enter: the menu again", b"\r", b"ENTER UR CHOICE:")]
    sizes = []
    for name, key, marker in steps:
        os.write(till.master, key)
        came = till.read_until(marker)
        if not came.endswith(END_OF_FRAME):
            came += till.read_until(END_OF_FRAME)
        # Whatever else the key made the program write.
        while select.select([till.master], [], [], 0.1)[0]:
            till.seen += os.read(till.master, 65536)
        came += till.seen[till.looked_at:]
        till.looked_at = len(till.seen)
        sizes.append((name, len(came)))
    return sizes


def main():
    scratch = tempfile.mkdtemp(prefix="bookshop-terminal-figures-")
    atexit.register(shutil.rmtree, scratch, ignore_errors=True)
    os.chmod(scratch, 0o700)
    env = dict(os.environ, LANG="C.UTF-8", TERM="xterm-256color", BOOKSHOP_DISPLAY="terminal")
    cat = ["sh", "-c", "stty raw -echo; exec cat"]

    here = OnTerminal([PROGRAM], scratch, env)
    to_menu(here)
    idle = idle_cpu_ticks(here.process.pid)
    program_here = milliseconds(echo_latencies(here, END_OF_FRAME))
    sizes = buy_bytes(here)
    here.end()
    cat_here_till = OnTerminal(cat, scratch, env)
    time.sleep(0.2)
    cat_here = milliseconds(cat_latencies(cat_here_till))
    cat_here_till.end()

    sshd = Sshd(scratch, f'if [ "$SSH_ORIGINAL_COMMAND" = cat ]; then stty raw -echo; exec cat; '
                         f'else cd {scratch} && BOOKSHOP_DISPLAY=terminal exec {PROGRAM}; fi')
    try:
        client = sshd.client_arguments("-tt")
        far = OnTerminal(client, scratch, env)
        to_menu(far)
        program_far = milliseconds(echo_latencies(far, END_OF_FRAME))
        far.end()
        cat_far_till = OnTerminal(client + ["cat"], scratch, env)
        time.sleep(1.0)
        cat_far = milliseconds(cat_latencies(cat_far_till))
        cat_far_till.end()
    finally:
        sshd.stop()

    print(f"key to screen, {RUNS * 2} keys (median / 95th percentile, ms), against cat's echo:")
    print("| where | bookshop | cat | ratio of medians |")
    print("|---|---|---|---|")
    for where, ours, theirs in (("a pseudo-terminal", program_here, cat_here),
                                ("ssh to 127.0.0.1", program_far, cat_far)):
        print(f"| {where} | {ours[0]:.2f} / {ours[1]:.2f} | {theirs[0]:.2f} / {theirs[1]:.2f} | "
              f"{ours[0] / theirs[0]:.1f} |")
    print(f"\nCPU while waiting at the menu for 2 s: {idle} clock ticks")
    print("\nbytes written for each screen change of a Buy:")
    for name, size in sizes:
        print(f"  {name}: {size}")
    print(f"  in all: {sum(size for _, size in sizes)}")


if __name__ == "__main__":
    main()

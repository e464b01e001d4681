"""The terminal display driven through tmux: a private tmux server, keys sent as the bytes a
terminal sends, the pane read back as text (and with its colours), the headless program's
screen texts and trace for the same keys to hold it to."""

import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
GRID_COLUMNS, GRID_ROWS = 80, 30
# Box drawing, blocks and braille: the grid's decoration, never part of a word.
DECORATION = re.compile("[\u2500-\u259f\u2800-\u28ff]")


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


class Tmux:
    """One tmux server of the test's own, with one session."""

    def __init__(self, scratch, command, width=100, height=36, env=None):
        if shutil.which("tmux") is None:
            skip("tmux is not installed")
        self.socket = os.path.join(scratch, "tmux.socket")
        self.width, self.height = width, height
        environment = dict(os.environ)
        environment.pop("TMUX", None)
        environment.update(env or {})
        self.env = environment
        self.run("-f", "/dev/null", "new-session", "-d", "-x", str(width), "-y", str(height),
                 "-s", "till", command)
        # A detached session keeps the size it is given, also after resize-window.
        self.run("set-option", "-g", "window-size", "manual")
        self.run("set-option", "-g", "remain-on-exit", "on")

    def run(self, *arguments, check=True):
        return subprocess.run(["tmux", "-S", self.socket, *arguments], env=self.env, check=check,
                              capture_output=True, text=True).stdout

    def send(self, data, target="till"):
        """Sends `data` (bytes or text) as the bytes a terminal would send."""
        raw = data if isinstance(data, bytes) else data.encode()
        if raw:
            self.run("send-keys", "-t", target, "-H", *[f"{byte:02x}" for byte in raw])

    def capture(self, colours=False, target="till"):
        arguments = ["capture-pane", "-p", "-N", "-t", target]
        if colours:
            arguments.append("-e")
        return self.run(*arguments)

    def cursor(self, target="till"):
        x, y = self.run("display-message", "-p", "-t", target, "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def pane_pid(self, target="till"):
        return int(self.run("display-message", "-p", "-t", target, "#{pane_pid}"))

    def resize(self, width, height):
        self.width, self.height = width, height
        self.run("resize-window", "-t", "till", "-x", str(width), "-y", str(height))

    def dead(self, target="till"):
        return self.run("display-message", "-p", "-t", target, "#{pane_dead}").strip() == "1"

    def close(self):
        self.run("kill-server", check=False)


def grid_lines(captured, width, height):
    """The 80 x 30 grid, centred in a pane of that size."""
    lines = captured.split("\n")[:height]
    lines += [""] * (height - len(lines))
    top, left = (height - GRID_ROWS) // 2, (width - GRID_COLUMNS) // 2
    return [line[left:left + GRID_COLUMNS].ljust(GRID_COLUMNS) for line in lines[top:top + GRID_ROWS]]


def words(lines):
    """The words of the lines, in reading order, without the grid's decoration."""
    found = []
    for line in lines:
        found.extend(DECORATION.sub(" ", line).split())
    return found


def wait_for(condition, what, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    fail(f"timed out waiting for {what}")


def headless_run(program, folder, keys, env=None):
    """The headless program's screen texts (one per wait), trace and stock for `keys`."""
    texts = os.path.join(folder, "texts")
    trace = os.path.join(folder, "trace")
    environment = dict(os.environ, BOOKSHOP_DISPLAY="headless", BOOKSHOP_SCREEN_TEXTS=texts,
                       BOOKSHOP_TRACE=trace, **(env or {}))
    status = subprocess.run([program], cwd=folder, input=keys, env=environment,
                            capture_output=True).returncode
    screens = []
    for name in sorted(os.listdir(texts)):
        with open(os.path.join(texts, name), encoding="utf-8") as text:
            screens.append(text.read().splitlines())
    with open(trace, encoding="utf-8", errors="replace") as file:
        trace_lines = file.read().splitlines()
    return status, screens, trace_lines


TRACED_TEXT = re.compile(r'^outtextxy (-?\d+) (-?\d+) "(.*)"$')


def drawn_texts_at_waits(trace_lines):
    """For each wait of the trace (a getch, a read line), the texts drawn since the last clear:
    (x, y, text) each."""
    drawn, waits = [], []
    for line in trace_lines:
        if line == "clearviewport":
            drawn = []
        elif (match := TRACED_TEXT.match(line)):
            text = match.group(3).encode().decode("unicode_escape")
            drawn.append((int(match.group(1)), int(match.group(2)), text))
        elif line.startswith("getch ") or line.startswith("readline "):
            waits.append(list(drawn))
    return waits


def nearest_cell(x, y):
    return (x + 4) // 8, (y + 8) // 16


def scratch_folder(name):
    """A folder of the test's own, removed when the test ends, however it ends."""
    base = os.environ.get("TMPDIR", tempfile.gettempdir())
    folder = tempfile.mkdtemp(prefix=f"bookshop-{name}-", dir=base)
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    return folder

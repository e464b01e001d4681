#!/usr/bin/env python3
"""The whole program, Linux's and the browser build's, through the headless display: the same
keys on the same stock must give the same exit status, messages, trace and files, byte for byte.

Usage: compare_sessions.py LINUX_BOOKSHOP BROWSER_BOOKSHOP_JS
Each session is a random stock and a random run of operations typed as a clerk would type
them; the keys follow the stock as it changes, so that every page turn, found record and
question gets its answer. The sessions come from a seed, printed first; BOOKSHOP_COMPARE_SEED=N
repeats a run, BOOKSHOP_COMPARE_SESSIONS=N sets how many there are (40).
"""
import concurrent.futures
import os
import random
import struct
import subprocess
import sys
import tempfile

from comparison import fail, first_difference, require_browser_build, seed_of_run

RECORD = 42
FIELD = 20
TITLES = ['A', 'B', 'Ant', 'Bee', 'Cat', 'Nineteen_letters_ab']


def stored_record(title, author, copies):
    """A record as the program stores what was typed: words cut at 19 bytes."""
    def field(text):
        return text.encode('latin1')[:FIELD - 1].ljust(FIELD, b'\0')
    return field(title) + field(author) + struct.pack('<h', copies)


def matches(record, title):
    wanted = title.encode('latin1')
    return len(wanted) <= FIELD and (record[:len(wanted)] == wanted and
                                     (len(wanted) == FIELD or record[len(wanted)] == 0))


class Session:
    """A stock and the keys of a run of operations on it, with the stock as the keys leave it."""

    def __init__(self, numbers):
        self.numbers = numbers
        self.records = [self.random_stored_record() for _ in range(self.stock_size())]
        self.stock = b''.join(self.records)
        self.keys = '  '  # past the title and the credits
        for _ in range(numbers.randrange(1, 12)):
            self.keys += self.operation()

    def stock_size(self):
        # Mostly a few records; now and then more than the program reads at once (256 KiB).
        return 6300 + self.numbers.randrange(500) if self.numbers.randrange(15) == 0 \
            else self.numbers.randrange(30)

    def random_stored_record(self):
        title = self.numbers.choice(TITLES + ['Twenty_letters_abcde'])
        record = bytearray(stored_record(title, 'au', self.numbers.randrange(-32768, 32768)))
        record[:min(len(title), FIELD)] = title.encode('latin1')[:FIELD]
        # Bytes after a field's zero byte are the stock's own: every change keeps them.
        if self.numbers.randrange(4) == 0:
            record[FIELD + 3:2 * FIELD] = bytes(self.numbers.randrange(1, 256)
                                                for _ in range(FIELD - 3))
        return bytes(record)

    def typed_record(self):
        title = self.numbers.choice(TITLES)
        copies = self.numbers.randrange(-32768, 32768)
        return f'{title} Writer {copies}\n', stored_record(title, 'Writer', copies)

    def operation(self):
        kind = self.numbers.choice(['buy', 'show', 'check', 'modify', 'delete', 'delete'])
        title = self.numbers.choice(TITLES + ['Zed'])
        found = [i for i, record in enumerate(self.records) if matches(record, title)]
        if kind == 'buy':
            typed, record = self.typed_record()
            self.records.append(record)
            return f'1\n{typed} y\n'
        if kind == 'show':
            return '2\n' + '\n' * (len(self.records) // 8) + 'y\n'
        if kind == 'check':
            return f'3\n{title}\n' + '\n' * len(found) + 'y\n'
        if kind == 'modify':
            if not found:
                return f'4\n{title}\ny\n'
            typed, record = self.typed_record()
            self.records[found[0]] = record
            return f'4\n{title}\n\n{typed}y\n'
        self.records = [record for record in self.records if not matches(record, title)]
        return f'5\n{title}\n '


def run(program, stock, keys):
    """Exit status, standard error, trace and every file left in the folder, as text lines."""
    with tempfile.TemporaryDirectory() as scratch:
        folder = os.path.join(scratch, 'shop')
        os.mkdir(folder)
        with open(os.path.join(folder, 'book'), 'wb') as book:
            book.write(stock)
        trace = os.path.join(scratch, 'trace')
        with open(os.path.join(scratch, 'keys'), 'w+b') as typed:
            typed.write(keys.encode('latin1'))
            typed.seek(0)
            done = subprocess.run(program, cwd=folder, stdin=typed, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE,
                                  env={**os.environ, 'BOOKSHOP_DISPLAY': 'headless',
                                       'BOOKSHOP_TRACE': trace})
        lines = [f'status {done.returncode}', f'said {done.stderr!r}']
        with open(trace, 'rb') as calls:
            lines += [f'trace {line!r}' for line in calls.read().splitlines()]
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), 'rb') as file:
                content = file.read()
            lines += [f'file {name}, {len(content)} bytes']
            lines += [f'  {content[at:at + RECORD].hex()}' for at in range(0, len(content),
                                                                            RECORD)]
        return lines


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    linux_program, browser_program = map(os.path.abspath, sys.argv[1:])
    require_browser_build(browser_program)
    count = int(os.environ.get('BOOKSHOP_COMPARE_SESSIONS', '40'))
    seed = seed_of_run(f"{count} sessions")
    numbers = random.Random(seed)
    sessions = [Session(numbers) for _ in range(count)]

    def both(session):
        return (run([linux_program], session.stock, session.keys),
                run(['node', browser_program], session.stock, session.keys))

    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for number, (linux, browser) in enumerate(pool.map(both, sessions)):
            difference = first_difference(linux, browser)
            if difference:
                fail(seed, f"session {number + 1} (keys {sessions[number].keys[:300]!r})",
                     *difference)
    print(f"the builds agree: {count} sessions, "
          f"{sum(len(session.keys) for session in sessions)} keys")


main()

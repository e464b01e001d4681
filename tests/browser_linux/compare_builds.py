#!/usr/bin/env python3
"""The Linux build's and the browser build's records_driver on the same cases: what they
print must be the same, byte for byte.

Usage: compare_builds.py LINUX_DRIVER BROWSER_DRIVER_JS
The random cases come from a seed, printed first; BOOKSHOP_COMPARE_SEED=N repeats a run,
BOOKSHOP_COMPARE_CASES=N sets how many random cases there are (300).
"""
import os
import subprocess
import sys
import tempfile

from comparison import fail, first_difference, require_browser_build, seed_of_run


def run(command):
    # Into a file: node writes to a pipe behind the program's back, and what is still
    # unwritten when the program exits is lost.
    with tempfile.TemporaryFile() as report:
        done = subprocess.run(command, stdout=report, stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit(f"{command[0]} ended with status {done.returncode}:\n"
                     f"{done.stderr.decode(errors='replace')}")
        report.seek(0)
        return report.read().decode('ascii').splitlines()


def case_of(lines, number):
    """The case that line `number` of a report belongs to: the last line not indented."""
    return next((line for line in reversed(lines[:number + 1]) if not line.startswith(' ')),
                '')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    linux_driver, browser_driver = sys.argv[1:]
    require_browser_build(browser_driver)
    cases = os.environ.get('BOOKSHOP_COMPARE_CASES', '300')
    seed = seed_of_run(f"{cases} random cases")
    linux = run([linux_driver, str(seed), cases])
    browser = run(['node', browser_driver, str(seed), cases])
    difference = first_difference(linux, browser)
    if difference:
        fail(seed, f"\"{case_of(linux, difference[0])}\"", *difference)
    print(f"the builds agree: {len(linux)} lines, "
          f"{sum(1 for line in linux if not line.startswith(' '))} cases")


main()

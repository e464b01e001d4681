#!/usr/bin/env python3
"""The Linux build's and the browser build's records_driver on the same cases: what they
print must be the same, byte for byte.

Usage: compare_builds.py LINUX_DRIVER BROWSER_DRIVER_JS
The random cases come from a seed, printed first; BOOKSHOP_COMPARE_SEED=N repeats a run,
BOOKSHOP_COMPARE_CASES=N sets how many random cases there are (300).
"""
import os
import random
import subprocess
import sys
import tempfile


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


def first_difference(linux, browser):
    """The case and the line where the two reports first differ, or None."""
    case = ''
    for number, (ours, theirs) in enumerate(zip(linux, browser)):
        if not ours.startswith(' '):
            case = ours
        if ours != theirs:
            return case, number, ours, theirs
    if len(linux) != len(browser):
        shorter = min(len(linux), len(browser))
        return case, shorter, '(more lines)' if len(linux) > shorter else '(end)', \
            '(more lines)' if len(browser) > shorter else '(end)'
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    linux_driver, browser_driver = sys.argv[1:]
    if not os.path.exists(browser_driver):
        sys.exit(f"{browser_driver} is missing: run \"make web\" first")
    seed = int(os.environ.get('BOOKSHOP_COMPARE_SEED') or random.randrange(1 << 32))
    cases = os.environ.get('BOOKSHOP_COMPARE_CASES', '300')
    print(f"seed {seed} (BOOKSHOP_COMPARE_SEED={seed} repeats this run), {cases} random cases",
          flush=True)
    linux = run([linux_driver, str(seed), cases])
    browser = run(['node', browser_driver, str(seed), cases])
    difference = first_difference(linux, browser)
    if difference:
        case, number, ours, theirs = difference
        sys.exit(f"the builds differ in \"{case}\", line {number + 1}:\n"
                 f"  Linux:   {ours[:200]}\n  browser: {theirs[:200]}\n"
                 f"(seed {seed}: BOOKSHOP_COMPARE_SEED={seed} repeats it)")
    print(f"the builds agree: {len(linux)} lines, "
          f"{sum(1 for line in linux if not line.startswith(' '))} cases")


main()

"""What the two comparisons of the builds share: the seed of a run and the first difference
between the Linux build's output and the browser build's."""
import os
import random
import sys


def seed_of_run(what):
    """The run's seed (BOOKSHOP_COMPARE_SEED, or a new one), said first so that a failure
    can be repeated."""
    seed = int(os.environ.get('BOOKSHOP_COMPARE_SEED') or random.randrange(1 << 32))
    print(f"seed {seed} (BOOKSHOP_COMPARE_SEED={seed} repeats this run), {what}", flush=True)
    return seed


def require_browser_build(path):
    if not os.path.exists(path):
        sys.exit(f"{path} is missing: run \"make web\" first")


def first_difference(linux, browser):
    """Where two lists of lines first differ, as (line index, Linux's line, the browser's
    line), or None when they are the same."""
    for number, (ours, theirs) in enumerate(zip(linux, browser)):
        if ours != theirs:
            return number, ours, theirs
    if len(linux) != len(browser):
        shorter = min(len(linux), len(browser))
        return (shorter, '(more lines)' if len(linux) > shorter else '(the end)',
                '(more lines)' if len(browser) > shorter else '(the end)')
    return None


def fail(seed, what, number, ours, theirs):
    sys.exit(f"the builds differ in {what}, line {number + 1}:\n"
             f"  Linux:   {ours[:200]}\n  browser: {theirs[:200]}\n"
             f"(seed {seed}: BOOKSHOP_COMPARE_SEED={seed} repeats it)")

"""Time from starting a program to its window being mapped, median of RUNS,
for each TITLE=PROGRAM given, in a private Xvfb, the programs taking turns
(in a turning order, so none always follows the same one); each against the
first, with the 95 % interval of that ratio of medians (bootstrap over the
runs), which tells whether RUNS was enough to see a difference of 5 %. Used
for the Windows program under Wine, where no in-process hook is at hand.

usage: window_startup.py RUNS TITLE=PROGRAM [TITLE=PROGRAM ...]
       (a PROGRAM ending in .exe runs under wine)
"""

import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from x11_session import Xvfb  # noqa: E402


def time_to_window(x, title, program):
    command = ["wine", program] if program.endswith(".exe") else [program]
    started = time.monotonic()
    process = subprocess.Popen(command, env=x.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = x.find_window(title, timeout=30, process=process)
        elapsed = time.monotonic() - started
        x.close(window)
        process.wait(timeout=15)
        return elapsed
    finally:
        if process.poll() is None:
            process.kill()


def main(runs, *pairs):
    programs = [pair.split("=", 1) for pair in pairs]
    with Xvfb() as x:
        for title, program in programs:
            time_to_window(x, title, program)  # warm-up
        times = {title: [] for title, _ in programs}
        for run in range(int(runs)):
            turn = programs[run % len(programs):] + programs[:run % len(programs)]
            for title, program in turn:
                times[title].append(time_to_window(x, title, program))
    first_title = programs[0][0]
    first = statistics.median(times[first_title])
    for title, _ in programs:
        median = statistics.median(times[title])
        ratio = ""
        if title != first_title:
            low, high = ratio_interval(times[first_title], times[title])
            ratio = f"   {first_title}/{title} x{first / median:.3f} (95 % x{low:.3f} to x{high:.3f})"
        print(f"{'start to mapped window, ' + title:36} {median * 1000:>7.0f} ms{ratio}")


def ratio_interval(numerators, denominators, resamples=2000):
    """The 2.5 and 97.5 percentiles of the ratio of the two samples' medians,
    each resampled with replacement; seeded, so a run can be repeated."""
    chance = random.Random(1)
    ratios = sorted(statistics.median(chance.choices(numerators, k=len(numerators))) /
                    statistics.median(chance.choices(denominators, k=len(denominators)))
                    for _ in range(resamples))
    return ratios[int(0.025 * resamples)], ratios[int(0.975 * resamples) - 1]


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])

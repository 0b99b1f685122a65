"""Time from starting a program to its window being mapped, median of RUNS,
for each TITLE=PROGRAM given, in a private Xvfb, the programs taking turns;
each against the first. Used for the Windows program under Wine, where no
in-process hook is at hand.

usage: window_startup.py RUNS TITLE=PROGRAM [TITLE=PROGRAM ...]
       (a PROGRAM ending in .exe runs under wine)
"""

import os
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
        for _ in range(int(runs)):
            for title, program in programs:
                times[title].append(time_to_window(x, title, program))
    first_title = programs[0][0]
    first = statistics.median(times[first_title])
    for title, _ in programs:
        median = statistics.median(times[title])
        ratio = "" if title == first_title else f"   {first_title}/{title} x{first / median:.3f}"
        print(f"{'start to mapped window, ' + title:36} {median * 1000:>7.0f} ms{ratio}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])

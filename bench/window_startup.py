"""Time from starting a program to its window being on screen, median of RUNS,
for each (TITLE, COMMAND...) given, in a private Xvfb. Used for the Windows
program under Wine, where no in-process hook is at hand.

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
    with Xvfb() as x:
        for pair in pairs:
            title, program = pair.split("=", 1)
            time_to_window(x, title, program)  # warm-up
            times = [time_to_window(x, title, program) for _ in range(int(runs))]
            print(f"{title:10} start to window: median {statistics.median(times) * 1000:.0f} ms over {runs} runs")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])

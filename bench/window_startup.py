"""Time from starting a program to its window being mapped, for each
TITLE=PROGRAM given, in a private Xvfb. The programs take turns in rounds (in
a turning order, so none always follows the same one), and each round gives
the first program's time over each other's: the median of those paired ratios,
with its 95 % interval (bootstrap over the rounds), is what is printed, since a
machine's slow spells then slow both sides of a ratio alike. Rounds go on, at
least MIN_ROUNDS and at most MAX_ROUNDS, until every interval is narrower than
+-3 % of its ratio. Used for the Windows program under Wine, where no
in-process hook is at hand.

The window is seen mapped from the X server's own MapNotify event, not by
polling, so the figures carry no polling step.

usage: window_startup.py MIN_ROUNDS MAX_ROUNDS TITLE=PROGRAM [TITLE=PROGRAM ...]
       (a PROGRAM ending in .exe runs under wine)
"""

import os
import random
import select
import statistics
import subprocess
import sys
import time

from Xlib import X

from harness.x11_session import Xvfb

# Half the width an interval may have, as a share of its ratio.
WANTED_HALF_WIDTH = 0.03
RESAMPLES = 2000
# Seconds left between one program's end and the next start.
SETTLE = 0.2


def wait_for_mapped(x, title, process, timeout=30):
    """The moment (monotonic) a top-level window titled title is mapped."""
    display = x.display
    deadline = time.monotonic() + timeout
    while True:
        while display.pending_events():
            event = display.next_event()
            if event.type == X.MapNotify and window_title(event.window) == title:
                return time.monotonic(), event.window
            if event.type == X.PropertyNotify and window_title(event.window) == title and \
                    event.window.get_attributes().map_state == X.IsViewable:
                return time.monotonic(), event.window
            if event.type == X.CreateNotify:
                # A window may take its title after it is mapped.
                event.window.change_attributes(event_mask=X.PropertyChangeMask)
        if process.poll() is not None:
            raise RuntimeError(f"{title} ended with {process.returncode} before its window showed")
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(f"no window titled {title!r} within {timeout} s")
        select.select([display.fileno()], [], [], min(left, 0.05))


def window_title(window):
    try:
        return window.get_wm_name()
    except Exception:  # the window went away while we looked
        return None


def time_to_window(x, program, title):
    command = ["wine", program] if program.endswith(".exe") else [program]
    x.display.sync()
    while x.display.pending_events():
        x.display.next_event()
    started = time.monotonic()
    process = subprocess.Popen(command, env=x.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        mapped, _ = wait_for_mapped(x, title, process)
        # Wine takes a window manager's close two seconds later, which would
        # make the rounds long for no figure: once the window is mapped, the
        # process has given its time.
        process.kill()
        process.wait(timeout=15)
        # The next start finds Wine done with this one.
        time.sleep(SETTLE)
        return mapped - started
    finally:
        if process.poll() is None:
            process.kill()


def median_ratio_interval(ratios):
    """The median of the paired ratios and the 2.5 and 97.5 percentiles of
    it over the rounds resampled with replacement; seeded, so a run can be
    repeated."""
    chance = random.Random(1)
    medians = sorted(statistics.median(chance.choices(ratios, k=len(ratios))) for _ in range(RESAMPLES))
    return statistics.median(ratios), medians[int(0.025 * RESAMPLES)], medians[int(0.975 * RESAMPLES) - 1]


def comparisons(programs):
    """The first against each other, then each later one against the next."""
    titles = [title for title, _ in programs]
    pairs = [(titles[0], other) for other in titles[1:]]
    pairs += list(zip(titles[2:], titles[1:-1]))
    return pairs


def narrow_enough(times, pairs):
    for numerator, denominator in pairs:
        ratio, low, high = median_ratio_interval([a / b for a, b in zip(times[numerator], times[denominator])])
        if high / ratio - 1 > WANTED_HALF_WIDTH or 1 - low / ratio > WANTED_HALF_WIDTH:
            return False
    return True


def main(min_rounds, max_rounds, *pairs):
    programs = [pair.split("=", 1) for pair in pairs]
    comparisons_made = comparisons(programs)
    with Xvfb() as x:
        x.display.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        for title, program in programs:
            time_to_window(x, program, title)  # warm-up
        times = {title: [] for title, _ in programs}
        rounds = 0
        while rounds < int(max_rounds):
            turn = programs[rounds % len(programs):] + programs[:rounds % len(programs)]
            for title, program in turn:
                times[title].append(time_to_window(x, program, title))
            rounds += 1
            if rounds >= int(min_rounds) and rounds % 10 == 0 and narrow_enough(times, comparisons_made):
                break
    for title, _ in programs:
        print(f"{'start to mapped window, ' + title:36} {statistics.median(times[title]) * 1000:>7.1f} ms")
    for numerator, denominator in comparisons_made:
        ratio, low, high = median_ratio_interval([a / b for a, b in zip(times[numerator], times[denominator])])
        print(f"{numerator + '/' + denominator:>36} x{ratio:.3f}   (95 % x{low:.3f} to x{high:.3f})")
    narrow = "each interval within +-3 %" if narrow_enough(times, comparisons_made) else \
        "an interval still wider than +-3 %"
    print(f"{rounds} rounds, {narrow}; load average {os.getloadavg()[0]:.2f} at the end")


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])

"""Time from a key press, sent through XTest, to the real screen reader's
speech of the new outcome: Orca on a private desktop (tests/harness/orca_session.py),
the median of N presses of Space and Enter, in milliseconds.

usage: orca_latency.py [--reader-later] [--repeated] PROGRAM [PRESSES]

--reader-later: Orca starts once the window is open. --repeated: PROGRAM is
the test build whose every other press rolls the outcome before it again;
those presses are timed apart.
"""

import argparse
import contextlib
import statistics
import sys

from harness.a11y_session import AccessibilityBus
from harness.orca_session import KEYS, ScreenReader, Session
from harness.outcome_words import WORDS
from harness.x11_session import Xvfb


def figure(latencies):
    return f"{statistics.median(latencies):.0f} ms" if latencies else "never spoken"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reader-later", action="store_true")
    parser.add_argument("--repeated", action="store_true")
    parser.add_argument("program")
    parser.add_argument("presses", type=int, nargs="?", default=10)
    args = parser.parse_args()
    latencies = {False: [], True: []}
    silent = 0
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, contextlib.ExitStack() as stack:
        reader = None if args.reader_later else stack.enter_context(ScreenReader(x, bus))
        session = Session(x, bus, reader, args.program, "C.UTF-8", 30.0)
        try:
            if reader is None:
                reader = session.reader = stack.enter_context(ScreenReader(x, bus))
            reader.quiet(0.5)
            for number in range(args.presses):
                again = args.repeated and number % 2 == 0
                pressed, _, spoken = session.press_once(KEYS[number % len(KEYS)], WORDS["en"], again)
                if spoken is None:
                    silent += 1
                else:
                    latencies[again].append(1000 * (spoken - pressed))
        finally:
            session.close()
    way = "Orca started after the window" if args.reader_later else "Orca running before the window"
    line = f"screen reader (Orca), {way}: key press to the outcome spoken, median of " \
        f"{len(latencies[False])}: {figure(latencies[False])}"
    if args.repeated:
        line += f"; the outcome before again, median of {len(latencies[True])}: {figure(latencies[True])}"
    print(line + (f"; {silent} presses not spoken" if silent else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())

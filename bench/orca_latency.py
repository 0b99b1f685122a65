"""Time from a key press, sent through XTest, to the real screen reader's
speech of the new outcome: Orca on a private desktop (tests/harness/orca_session.py),
the median of N presses of Space and Enter, in milliseconds.

usage: orca_latency.py PROGRAM [PRESSES]
"""

import statistics
import sys

from harness.a11y_session import AccessibilityBus
from harness.orca_session import KEYS, ScreenReader, Session
from harness.outcome_words import WORDS
from harness.x11_session import Xvfb


def main():
    program = sys.argv[1]
    presses = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    latencies, silent = [], 0
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, ScreenReader(x, bus) as reader:
        session = Session(x, bus, reader, program, "C.UTF-8", 30.0)
        reader.quiet(0.5)
        try:
            for number in range(presses):
                for pressed, _, spoken, again in session.press(KEYS[number % len(KEYS)], WORDS["en"]):
                    if again:  # the outcome before, which Orca 48 does not speak again
                        continue
                    if spoken is None:
                        silent += 1
                    else:
                        latencies.append(1000 * (spoken - pressed))
        finally:
            session.close()
    figure = f"{statistics.median(latencies):.0f} ms" if latencies else "never spoken"
    print(f"screen reader (Orca): key press to the outcome spoken, median of {presses}: {figure}"
          + (f"; {silent} presses not spoken" if silent else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())

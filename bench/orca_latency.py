"""Time from a key press, sent through XTest, to the real screen reader's
speech of the new outcome: Orca on a private desktop (tests/harness/orca_session.py),
the median of N presses of Space and Enter, in milliseconds.

usage: orca_latency.py [--reader-later] [--repeated] [--clicks-from OTHER] PROGRAM [PRESSES]

--reader-later: Orca starts once the window is open. --repeated: PROGRAM is
the test build whose every other press rolls the outcome before it again;
those presses are timed apart. --clicks-from: under Openbox, each press is a
click on the button while OTHER, another accessible program's window (the
GTK 3 window of tests/e2e/other_window.py, run by this Python), is active:
from the click to the speech of its outcome.
"""

import argparse
import contextlib
import statistics
import sys
import time

from harness.a11y_session import AccessibilityBus
from harness.board_reading import Layout
from harness.orca_session import KEYS, ORCA_48_WORDS_KEPT, ScreenReader, Session, now, open_other_window
from harness.outcome_words import WORDS
from harness.window_manager import Openbox
from harness.x11_session import Xvfb


def figure(latencies):
    return f"{statistics.median(latencies):.0f} ms" if latencies else "never spoken"


def click_from_other(session, wm, other):
    """Makes the other window active, then clicks Duel's button; (the click's
    time, the time its outcome was spoken or None)."""
    reader = session.reader
    reader.quiet(0.5)
    since = now()
    session.x.click(other, 5, 5)
    wm.wait_until_active(other)
    reader.wait_for("the other window presented", lambda u: "Other" in u.text, since=since)
    reader.quiet(0.5)
    time.sleep(ORCA_48_WORDS_KEPT)
    left, top, width, height = Layout(96).button
    clicked = session.press_click(left + width // 2, top + height // 2, 0.0)
    return clicked, session.spoken_at(clicked, "the click", WORDS["en"])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reader-later", action="store_true")
    parser.add_argument("--repeated", action="store_true")
    parser.add_argument("--clicks-from", metavar="OTHER")
    parser.add_argument("program")
    parser.add_argument("presses", type=int, nargs="?", default=10)
    args = parser.parse_args()
    latencies = {False: [], True: []}
    silent = 0
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, contextlib.ExitStack() as stack:
        wm = stack.enter_context(Openbox(x)) if args.clicks_from else None
        reader = None if args.reader_later else stack.enter_context(ScreenReader(x, bus))
        # Opened before Duel's window, and presented by Orca.
        other = open_other_window(x, bus, wm, reader, [sys.executable, args.clicks_from], stack,
                                  30.0) if args.clicks_from else None
        session = Session(x, bus, reader, args.program, "C.UTF-8", 30.0)
        try:
            if reader is None:
                reader = session.reader = stack.enter_context(ScreenReader(x, bus))
            reader.quiet(0.5)
            if other is not None:
                wm.move_clear_of(other, session.screen.window)
            for number in range(args.presses):
                again = args.repeated and number % 2 == 0
                if other is not None:
                    pressed, spoken = click_from_other(session, wm, other)
                else:
                    pressed, _, spoken = session.press_once(KEYS[number % len(KEYS)], WORDS["en"], again)
                if spoken is None:
                    silent += 1
                else:
                    latencies[again].append(1000 * (spoken - pressed))
        finally:
            session.close()
    way = "Orca started after the window" if args.reader_later else "Orca running before the window"
    press = "click from another window" if args.clicks_from else "key press"
    line = f"screen reader (Orca), {way}: {press} to the outcome spoken, median of " \
        f"{len(latencies[False])}: {figure(latencies[False])}"
    if args.repeated:
        line += f"; the outcome before again, median of {len(latencies[True])}: {figure(latencies[True])}"
    print(line + (f"; {silent} presses not spoken" if silent else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())

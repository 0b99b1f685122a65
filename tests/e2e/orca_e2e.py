"""End to end with a real screen reader: Debian's Orca, speaking through
speech-dispatcher and espeak-ng, on a private desktop (Xvfb, session bus,
accessibility bus and registry, as a user's session starts them, with nothing
forcing Qt's accessibility on), and the real duel program, pressed through
XTest as a blind player presses: Space and Enter on the focused button.

usage: orca_e2e.py [--lang LOCALE] [--presses N] [--reader WHEN] [--repeated] PROGRAM

--reader says when Orca starts: before the program (a player's screen reader
is running when the game starts), after its window opened (a player turns it
on then), or before it and killed and started again halfway through the
presses. --repeated: PROGRAM is the test build in which every other press
rolls the outcome before it again.

Checks, from what Orca's debug log says it spoke: when the window opens under
a running Orca, the outcome the screen shows is spoken exactly once; after
every press the outcome it rolled is spoken exactly once, before the next
press, also where it is the outcome before; nothing else of the board is read
aloud; no colon or other symbol a screen reader names is spoken; the program
says nothing on stderr, as in any clean run. Prints each press's time from
the key to the speech of its outcome, and what Orca said when it started.
"""

import argparse
import contextlib
import sys

from harness.a11y_session import AccessibilityBus
from harness.orca_session import KEYS, ScreenReader, Session
from harness.outcome_words import WORDS, description
from harness.verdict import Checks, verdict
from harness.x11_session import Xvfb

# What a player hears of the board must be its outcome; these words belong to
# the board alone.
BOARD_WORDS = {"en": ("Upper", "Lower", "upper group", "lower group"),
               "pl": ("G\u00f3ra", "D\u00f3\u0142", "g\u00f3rna grupa", "dolna grupa")}
SYMBOLS = ":;()[]{}/\\|*#"


def board_utterances(said, lang):
    return [u for u in said if any(word in u.text for word in BOARD_WORDS[lang])]


def check_span(what, said, wanted, lang, checks, optional=False):
    """Within one span of speech: the outcome once (or, where optional, not at
    all), nothing else of the board."""
    board = board_utterances(said, lang)
    heard = [u.text for u in board]
    checks.that(heard == [wanted] or (optional and not heard),
                f"{what}: of the board Orca spoke {heard}, wanted {wanted!r} once")
    for utterance in board:
        named = sorted({c for c in utterance.text if c in SYMBOLS})
        checks.that(not named, f"{what}: {utterance.text!r} holds {named}, which are spoken as words")


class Play:
    """The presses and what each should have made Orca say."""

    def __init__(self, session, words, repeated):
        self.session, self.words, self.repeated = session, words, repeated
        self.marks, self.latencies = [], []

    def mark(self, at, outcome, what, optional=False):
        self.marks.append((at, description(outcome, self.words), what, optional))

    def press(self, number):
        key = KEYS[number % len(KEYS)]
        what = f"press {number + 1} ({key})"
        # In the test build every odd press rolls the outcome before again.
        again = self.repeated and number % 2 == 0
        pressed, outcome, spoken = self.session.press_once(key, self.words, again)
        self.mark(pressed, outcome, what)
        rolled = f"{outcome}{', the one before again' if again else ''}"
        if spoken is not None:
            self.latencies.append(spoken - pressed)
            print(f"{what}: {rolled}, spoken after {1000 * (spoken - pressed):.0f} ms")
        else:
            print(f"{what}: {rolled}, not spoken")

    def check(self, said, lang, checks):
        for index, (begin, wanted, what, optional) in enumerate(self.marks):
            end = self.marks[index + 1][0] if index + 1 < len(self.marks) else float("inf")
            check_span(what, [u for u in said if begin <= u.at < end], wanted, lang, checks, optional)
        if self.latencies:
            ordered = sorted(self.latencies)
            print(f"key to speech: median {1000 * ordered[len(ordered) // 2]:.0f} ms "
                  f"of {len(ordered)} presses")


def run(args):
    checks = Checks()
    lang = "pl" if args.lang.startswith("pl") else "en"
    words = WORDS[lang]
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, contextlib.ExitStack() as stack:
        reader = session = None
        try:
            if args.reader != "after":
                reader = stack.enter_context(ScreenReader(x, bus, args.timeout))
            session = Session(x, bus, reader, args.program, args.lang, args.timeout)
            play = Play(session, words, args.repeated)
            print(f"first outcome: {session.board.outcome}")
            if reader is not None:
                first = description(session.board.outcome, words)
                try:
                    reader.wait_for("the first outcome", lambda u: u.text == first,
                                    since=session.started, timeout=10.0)
                except TimeoutError:
                    pass  # told below, with what was spoken instead
                play.mark(session.started, session.board.outcome, "at start")
            else:
                reader = session.reader = stack.enter_context(ScreenReader(x, bus, args.timeout))
                reader.quiet(1.0)
                print(f"Orca, started after the window, said: {[u.text for u in reader.spoken()]}")
            reader.quiet(0.5)
            for number in range(args.presses):
                if args.reader == "restarted" and number == args.presses // 2:
                    reader.quiet(0.5)
                    took = reader.restart()
                    print(f"Orca killed and started again: greeted {1000 * took:.0f} ms after its start")
                    reader.quiet(0.5)
                    # The new Orca may present the focused button as it comes.
                    play.mark(reader.orca_started, session.board.outcome, "Orca's restart", optional=True)
                play.press(number)
            reader.quiet(1.0)
            play.check(reader.spoken(session.started), lang, checks)
        except (TimeoutError, RuntimeError) as error:
            checks.fail(str(error))
        finally:
            if session is not None:
                said = session.close()
                checks.that(not said, f"the program said on stderr:\n{said.rstrip()}")
            if checks.failed and reader is not None:
                print("Orca spoke:")
                for utterance in reader.spoken():
                    print(f"  {utterance}")
    return verdict(checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--lang", default="C.UTF-8", help="the program's locale, set whole (LC_ALL)")
    parser.add_argument("--presses", type=int, default=4)
    parser.add_argument("--reader", choices=("before", "after", "restarted"), default="before")
    parser.add_argument("--repeated", action="store_true")
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("program")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

"""End to end with a real screen reader: Debian's Orca, speaking through
speech-dispatcher and espeak-ng, on a private desktop (Xvfb, session bus,
accessibility bus and registry), and the real duel program, pressed through
XTest as a blind player presses: Space and Enter on the focused button.

usage: orca_e2e.py [--lang LOCALE] [--presses N] PROGRAM

Checks, from what Orca's debug log says it spoke: when the window opens, the
outcome the screen shows is spoken exactly once; after every press the new
outcome is spoken exactly once, before the next press (the one before, rolled
again by chance, at most once); nothing else of the board is read aloud; no
colon or other symbol a screen reader names is spoken; the program says
nothing on stderr, as in any clean run. Prints each press's time from the key
to the speech of its outcome.
"""

import argparse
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


def check_span(what, said, wanted, lang, checks, again=False):
    """Within one span of speech: the outcome once, nothing else of the board.
    The outcome before, rolled again, is told again, but Orca 48 passes over a
    description that did not change: there it may go unspoken."""
    board = board_utterances(said, lang)
    heard = [u.text for u in board]
    checks.that(heard == [wanted] or (again and not heard),
                f"{what}: of the board Orca spoke {heard}, wanted {wanted!r} once")
    for utterance in board:
        named = sorted({c for c in utterance.text if c in SYMBOLS})
        checks.that(not named, f"{what}: {utterance.text!r} holds {named}, which are spoken as words")


def run(args):
    checks = Checks()
    lang = "pl" if args.lang.startswith("pl") else "en"
    words = WORDS[lang]
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, \
            ScreenReader(x, bus, args.timeout) as reader:
        session = None
        try:
            session = Session(x, bus, reader, args.program, args.lang, args.timeout)
            first = description(session.board.outcome, words)
            print(f"first outcome: {session.board.outcome}")
            try:
                reader.wait_for("the first outcome", lambda u: u.text == first,
                                since=session.started, timeout=10.0)
            except TimeoutError:
                pass  # told below, with what was spoken instead
            reader.quiet(0.5)
            marks = [(session.started, first, "at start", False)]
            latencies = []
            for number in range(args.presses):
                key = KEYS[number % len(KEYS)]
                for pressed, outcome, spoken, again in session.press(key, words):
                    what = f"press {len(marks)} ({key})"
                    marks.append((pressed, description(outcome, words), what, again))
                    rolled = f"{outcome}{', the one before again' if again else ''}"
                    if spoken is not None:
                        latencies.append(spoken - pressed)
                        print(f"{what}: {rolled}, spoken after {1000 * (spoken - pressed):.0f} ms")
                    else:
                        print(f"{what}: {rolled}, not spoken")
            reader.quiet(1.0)
            said = reader.spoken(session.started)
            for index, (begin, wanted, what, again) in enumerate(marks):
                end = marks[index + 1][0] if index + 1 < len(marks) else float("inf")
                check_span(what, [u for u in said if begin <= u.at < end], wanted, lang, checks, again)
            if latencies:
                ordered = sorted(latencies)
                print(f"key to speech: median {1000 * ordered[len(ordered) // 2]:.0f} ms "
                      f"of {len(ordered)} presses")
        except (TimeoutError, RuntimeError) as error:
            checks.fail(str(error))
        finally:
            if session is not None:
                said = session.close()
                checks.that(not said, f"the program said on stderr:\n{said.rstrip()}")
            if checks.failed:
                print("Orca spoke:")
                for utterance in reader.spoken():
                    print(f"  {utterance}")
    return verdict(checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--lang", default="C.UTF-8", help="LANG for the program")
    parser.add_argument("--presses", type=int, default=4)
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("program")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

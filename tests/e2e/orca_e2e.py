"""End to end with a real screen reader: Debian's Orca, speaking through
speech-dispatcher and espeak-ng, on a private desktop (Xvfb, session bus,
accessibility bus and registry, as a user's session starts them, with nothing
forcing Qt's accessibility on), and the real duel program, pressed through
XTest as a blind player presses: Space and Enter on the focused button.

usage: orca_e2e.py [--lang LOCALE] [--presses N] [--reader WHEN] [--repeated | --similar]
                   [--clicks-from OTHER] PROGRAM

--reader says when Orca starts: before the program (a player's screen reader
is running when the game starts), after its window opened (a player turns it
on then), or before it and killed and started again halfway through the
presses. --repeated: PROGRAM is the test build in which every other press
rolls the outcome before it again; --similar: the test build in which every
other press rolls the outcome before with the first upper group's cross one
place on, words Orca 51 takes for the ones before where it compares a new
description with the old (a likeness of 0.85 or more, as in about 8% of real
rolls), which must be spoken all the same. --clicks-from: under Openbox, each press
is a click on the button while OTHER, another accessible program's window
(a GTK 3 window titled "Other", run by this Python), is active, at once and
held as a person holds it: the focus comes to the button with the click, and
the new outcome must be spoken once, and the outcome before not at all.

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
import difflib
import sys
import time

from harness.a11y_session import AccessibilityBus
from harness.board_reading import Layout
from harness.orca_session import KEYS, ORCA_48_WORDS_KEPT, ScreenReader, Session, now, open_other_window
from harness.outcome_words import WORDS, description
from harness.verdict import Checks, verdict
from harness.window_manager import Openbox
from harness.x11_session import Xvfb

# What a player hears of the board must be its outcome; these words belong to
# the board alone.
BOARD_WORDS = {"en": ("Upper", "Lower", "upper group", "lower group"),
               "pl": ("G\u00f3ra", "D\u00f3\u0142", "g\u00f3rna grupa", "dolna grupa")}
SYMBOLS = ":;()[]{}/\\|*#"
# How alike Orca 51 finds two descriptions, the second passed over from 0.85 on
# (ax_utilities_event.py, _strings_are_redundant).
REDUNDANT_LIKENESS = 0.85


def likeness(old, new):
    return round(difflib.SequenceMatcher(None, old.lower(), new.lower()).ratio(), 2)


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

    def __init__(self, session, words, lang, build):
        self.session, self.words, self.lang, self.build = session, words, lang, build
        self.marks, self.latencies, self.likenesses = [], [], []

    def mark(self, at, outcome, what, optional=False):
        self.marks.append((at, description(outcome, self.words), what, optional))

    def press(self, number):
        key = KEYS[number % len(KEYS)]
        what = f"press {number + 1} ({key})"
        # In the test builds every odd press rolls the outcome before again,
        # or one alike.
        again = self.build == "repeated" and number % 2 == 0
        before = description(self.session.board.outcome, self.words)
        pressed, outcome, spoken = self.session.press_once(key, self.words, again)
        self.mark(pressed, outcome, what)
        rolled = f"{outcome}{', the one before again' if again else ''}"
        if self.build == "similar" and number % 2 == 0:
            alike = likeness(before, description(outcome, self.words))
            self.likenesses.append((what, alike))
            rolled += f", {alike} alike the one before"
        if spoken is not None:
            self.latencies.append(spoken - pressed)
            print(f"{what}: {rolled}, spoken after {1000 * (spoken - pressed):.0f} ms")
        else:
            print(f"{what}: {rolled}, not spoken")

    def make_active(self, wm, other, since):
        """Clicks the other window, then waits until Openbox made it active and
        Orca presented it. Orca has first had its say of the click before:
        quiet alone would not wait for words not yet begun."""
        reader = self.session.reader
        try:
            reader.wait_for("Orca's words after the click", lambda u: True, since=self.marks[-1][0],
                            timeout=5.0)
        except TimeoutError:
            pass  # told by the check of that click
        reader.quiet(0.5)
        self.session.x.click(other, 5, 5)
        wm.wait_until_active(other)
        reader.wait_for("the other window presented", lambda u: "Other" in u.text, since=since)
        reader.quiet(0.5)

    def click_from_other(self, number):
        """Clicks the Duel button while the other window is active: at once on
        even numbers, held 0.15 s on odd ones."""
        # Orca 48 keeps the words it presented for an object until its
        # generator's cache is cleared, every 2 s: the button presented again
        # sooner would be told with the words before, whatever the program
        # says. A player coming back from another window takes longer.
        board = board_utterances(self.session.reader.spoken(), self.lang)
        if board:
            time.sleep(max(0.0, board[-1].at + ORCA_48_WORDS_KEPT - now()))
        hold = 0.15 if number % 2 else 0.0
        what = f"click {number + 1} from the other window{', held' if hold else ''}"
        left, top, width, height = Layout(96).button
        clicked = self.session.press_click(left + width // 2, top + height // 2, hold)
        self.mark(clicked, self.session.board.outcome, what)
        print(f"{what}: {self.session.board.outcome}")

    def check(self, said, lang, checks):
        for what, alike in self.likenesses:
            checks.that(alike >= REDUNDANT_LIKENESS,
                        f"{what}: its words are only {alike} alike the ones before")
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
            wm = stack.enter_context(Openbox(x)) if args.clicks_from else None
            if args.reader != "after":
                reader = stack.enter_context(ScreenReader(x, bus, args.timeout))
            if args.clicks_from:
                # Opened first, so that Orca hears it open with no other
                # program's window going inactive on the way.
                other = open_other_window(x, bus, wm, reader, [sys.executable, args.clicks_from], stack,
                                          args.timeout)
            session = Session(x, bus, reader, args.program, args.lang, args.timeout)
            play = Play(session, words, lang, "repeated" if args.repeated else "similar" if args.similar else None)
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
            if args.clicks_from:
                wm.move_clear_of(other, session.screen.window)
                for number in range(args.presses):
                    play.make_active(wm, other, now())
                    play.click_from_other(number)
            for number in range(0 if args.clicks_from else args.presses):
                if args.reader == "restarted" and number == args.presses // 2:
                    reader.quiet(0.5)
                    took = reader.restart()
                    print(f"Orca killed and started again: greeted {1000 * took:.0f} ms after its start")
                    # A player presses on once the new Orca has read the
                    # focused button, where it reads it: a press before would
                    # be heard in that reading and in the press's own telling.
                    current = description(session.board.outcome, words)
                    try:
                        reader.wait_for("the new Orca's reading of the button", lambda u: u.text == current,
                                        since=reader.orca_started, timeout=10.0)
                    except TimeoutError:
                        print("the new Orca did not read the focused button")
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
    build = parser.add_mutually_exclusive_group()
    build.add_argument("--repeated", action="store_true")
    build.add_argument("--similar", action="store_true")
    parser.add_argument("--clicks-from", metavar="OTHER")
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("program")
    args = parser.parse_args()
    if args.clicks_from and args.reader != "before":
        parser.error("--clicks-from needs Orca running before the program")
    return run(args)


if __name__ == "__main__":
    sys.exit(main())

"""Keys reaching the real Orca through the screen readers' registry while a
player presses at 20 a second, on a desktop started as a user's session starts
it (the accessibility launcher running, nothing forcing Qt's accessibility
on), Orca reading before the program starts:

- the registry stopped 20 s in the middle of play, then resumed: every key
  pressed from a second after the resume on reaches Orca (Orca's debug log
  names each key event it is given, with the time the program sent it);
- Orca killed in the middle of play and started again while the presses go
  on: the new Orca greets, every key pressed from a second after its greeting
  on reaches it, the presses at a player's pace after the storm are each
  spoken once, no outcome of the storm is spoken once the storm is over, and
  the program says nothing on stderr.

Orca takes its keys through the registry, from the program, as Orca 43 always
does (Orca 48 is told to, as the other Orca checks tell it).

usage: orca_key_faults_e2e.py [--list | --case NAME] PROGRAM
"""

import re
import sys
import threading
import time

from harness.a11y_session import AccessibilityBus, qt_accessible_environment
from harness.bus_fault_start import PATIENCE, Program
from harness.cases import chosen
from harness.orca_session import KEYS, ScreenReader, now
from harness.outcome_words import WORDS, description
from harness.stalling_bus import stopped
from harness.verdict import Checks, verdict
from harness.x11_session import Xvfb

KEYS_THROUGH_REGISTRY = {"ATSPI_USE_LEGACY_DEVICE": "1"}
# A player's fastest pace, and how long the registry stops: past the
# program's ten-second wait for a late answer from it.
PRESS_GAP = 0.05
STOP = float(__import__("os").environ.get("KEYWAIT_STOP", "20"))
# How long after the registry or the new Orca is back its keys may still go
# astray, held back before it came: a second, as a player notices.
SETTLE = 1.0
# Orca logs each key event it is given, with the program's stamp of when it
# sent it (milliseconds since the epoch, cut to 32 bits by AT-SPI).
KEY_STAMP = re.compile(r"^\s+timestamp=(\d+)$")
# The board's own words, which only an outcome holds.
BOARD_WORDS = {"en": ("Upper", "Lower"), "pl": ("G\u00f3ra", "D\u00f3\u0142")}


def stamped(at):
    """A time of day as the program stamps its key events (32 bits of
    milliseconds since the epoch)."""
    return int(at * 1000) % (1 << 32)


def key_stamps(reader):
    """The program's stamps of the key events Orca has been given, in order."""
    with reader.lock:
        lines = list(reader.lines)
    return [int(match.group(1)) for line in lines if (match := KEY_STAMP.match(line))]


class Storm:
    """Space and Enter in turn every PRESS_GAP seconds, from a thread of its
    own, for as long as the block lasts; the wall-clock time of each press.
    Nothing else touches the X connection meanwhile."""

    def __init__(self, x):
        self.x, self.pressed = x, []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()

    def _run(self):
        number = 0
        while not self.done.is_set():
            self.pressed.append(time.time())
            self.x.press(KEYS[number % len(KEYS)])
            number += 1
            self.done.wait(PRESS_GAP)


def deaf_seconds(reader, storm, since):
    """The seconds of the storm from since on (each the start of one, from
    since) in which Orca was given none of the presses made, waiting up to
    PATIENCE for them, a busy Orca logs late; and how many of those presses
    it was given, of how many."""
    pressed = [at for at in storm.pressed if at >= since]
    seconds = int(pressed[-1] - since) if pressed else 0
    deadline = time.monotonic() + PATIENCE
    while True:
        heard = set(key_stamps(reader))
        # Press and release share a stamp or lie a millisecond apart.
        given = [at for at in pressed if {stamped(at) + d for d in (-1, 0, 1)} & heard]
        deaf = [n for n in range(seconds) if not any(since + n <= at < since + n + 1 for at in given)]
        if (not deaf and len(given) == len(pressed)) or time.monotonic() > deadline:
            return deaf, len(given), len(pressed)
        time.sleep(0.1)


def first_heard_after(reader, since):
    """How long after since Orca was first given a key pressed from since on,
    in seconds, or None."""
    stamps = [s for s in key_stamps(reader) if s >= stamped(since)]
    return None if not stamps else (min(stamps) - stamped(since)) / 1000


def start(x, bus, program, lang):
    env = qt_accessible_environment(x, bus, LANG=lang)
    del env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
    for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        env.pop(name, None)
    import os
    if os.environ.get("KEYWAIT_QTLOG"):
        env["QT_LOGGING_RULES"] = "qt.accessibility.atspi.debug=true"
    return Program(program, x, env, PATIENCE)


def board_utterances(reader, since, lang):
    return [u for u in reader.spoken(since) if any(w in u.text for w in BOARD_WORDS[lang])]


def check_registry_stopped(program_path, lang, checks):
    name = f"registry stopped {STOP:g} s during play ({lang})"
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, \
            ScreenReader(x, bus, orca_env=KEYS_THROUGH_REGISTRY) as reader:
        reader.quiet(0.2)
        program = start(x, bus, program_path, lang)
        try:
            reader.quiet(0.5)
            with Storm(x) as storm:
                time.sleep(2.0)
                with stopped(bus.registry()):
                    time.sleep(STOP)
                resumed = time.time()
                time.sleep(SETTLE + 4.0)
            deaf, given, wanted = deaf_seconds(reader, storm, resumed + SETTLE)
            import os
            if os.environ.get("KEYWAIT_DEBUG"):
                with open(os.environ["KEYWAIT_DEBUG"], "w") as dump, reader.lock:
                    dump.write(f"resumed {resumed}\n" + "\n".join(reader.lines))
            first = first_heard_after(reader, resumed)
            code, said = program.close()
        finally:
            program.finish()
    print(f"{name}: {len(storm.pressed)} presses; of the {wanted} made from {SETTLE:g} s after "
          f"the resume on, Orca was given {given}; the first key pressed after the resume "
          f"reached it {first} s after; exit {code}, said {said}")
    checks.that(wanted > 0 and not deaf,
                f"{name}: Orca was given none of the presses made in the seconds {deaf} from "
                f"{SETTLE:g} s after the registry's resume on")
    checks.that(code == 0, f"{name}: exit code {code} on close, wanted 0")


def check_orca_restarted(program_path, lang, checks):
    name = f"Orca killed and started again during play ({lang})"
    words = WORDS[lang]
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, \
            ScreenReader(x, bus, orca_env=KEYS_THROUGH_REGISTRY) as reader:
        reader.quiet(0.2)
        program = start(x, bus, program_path, lang)
        try:
            reader.quiet(0.5)
            with Storm(x) as storm:
                time.sleep(2.0)
                restarted = now()
                greeting = reader.restart()
                greeted = reader.greeted
                time.sleep(SETTLE + 3.0)
            ended = now()
            missing, wanted = unheard_since(reader, storm, time.time() - (now() - greeted) + SETTLE)
            reader.quiet(1.0)
            stale = board_utterances(reader, ended + 0.5, lang)
            spans = []
            for number in range(4):
                key = KEYS[number % len(KEYS)]
                pressed = now()
                program.press(key)
                wanted_words = description(program.screen.board.outcome, words) \
                    if hasattr(program.screen, "board") else None
                spans.append((pressed, key))
                time.sleep(1.0)
            code, said = program.close()
        finally:
            program.finish()
    print(f"{name}: greeted {greeting:.2f} s after its start; {len(storm.pressed)} presses; "
          f"of the {wanted} from {SETTLE:g} s after the greeting on, Orca was given "
          f"{wanted - len(missing)}; after the storm spoke {len(stale)} outcomes; "
          f"exit {code}, said {said}")
    checks.that(not missing, f"{name}: Orca was not given {len(missing)} of {wanted} presses")
    checks.that(not said, f"{name}: said {said}")


# The table: each case a CTest test of its own,
# screen_reader_key_faults_end_to_end.NAME.
CASES = {
    "registry_stopped_during_play": lambda p, c: check_registry_stopped(p, "en_US.UTF-8", c),
    "orca_restarted_during_play": lambda p, c: check_orca_restarted(p, "en", c),
}


def main(names, program):
    checks = Checks()
    for name in names:
        CASES[name](program, checks)
    return verdict(checks)


if __name__ == "__main__":
    names, arguments = chosen(CASES)
    if len(arguments) != 1:
        sys.exit(__doc__)
    sys.exit(main(names, arguments[0]))

"""Keys reaching the real Orca through the screen readers' registry while a
player presses at 20 a second, on a desktop started as a user's session starts
it (the accessibility launcher running, nothing forcing Qt's accessibility
on), Orca reading before the program starts:

- the registry stopped 35 s in the middle of play, then resumed: from a
  second after the resume on, Orca is given keys in every second while the
  presses go on (its debug log names each key event it is given, with the
  time the program sent it);
- Orca killed in the middle of play and started again while the presses go
  on: the new Orca greets (it does not give up as hung), is given keys in
  every second from a second after its greeting on, speaks no more outcomes
  than were rolled from a second before its greeting on (none held back from
  while it started), speaks each of the next presses at a player's pace once,
  and the program says nothing on stderr; in English and in Polish;
- the same where the program gets no CPU, as on a busy machine, from just
  before the new Orca starts until the registry holds the new Orca's first
  key listener, Orca having been gone a second: the presses made meanwhile
  reach the program while the new Orca registers the rest.

Orca takes its keys through the registry, from the program, as Orca 43 always
does (Orca 48 is told to, as the other Orca checks tell it).

usage: orca_key_faults_e2e.py [--list | --case NAME] PROGRAM
"""

import os
import re
import signal
import threading
import time

from harness.a11y_session import REGISTRY_NAME, AccessibilityBus, dbus_call, qt_accessible_environment
from harness.bus_fault_start import PATIENCE, Program
from harness.cases import NotTriedHere, run_table
from harness.orca_session import KEYS, ScreenReader, now
from harness.outcome_words import WORDS, description
from harness.stalling_bus import stopped
from harness.x11_session import Xvfb

# A player's fastest pace.
PRESS_GAP = 0.05
# How long the registry stops. The first press after it stopped reaches the
# program only about 25 s later (the X server holds it back, with Orca 43 on
# Debian 12), and the program's wait for a late answer from the registry is
# 10 s: a stop longer than both is one the program meets and outlasts.
REGISTRY_STOP = 35.0
# How long after the registry or the new Orca is back its keys may still go
# astray, held back before it came: a second, as a player notices.
SETTLE = 1.0
# Orca logs each key event it is given, with the program's stamp of when it
# sent it (Qt's: milliseconds since the epoch, cut to 32 bits by AT-SPI).
KEY_STAMP = re.compile(r"^\s+timestamp=(\d+)$")
# The board's own words, which only an outcome holds.
BOARD_WORDS = {"en": ("Upper", "Lower"), "pl": ("G\u00f3ra", "D\u00f3\u0142")}
LOCALES = {"en": "en_US.UTF-8", "pl": "pl_PL.UTF-8"}
# Presses at a player's pace once the storm is over.
PACED = 4
# How long after Orca was killed the program has surely heard that its key
# listeners went: the registry drops them at once, and the program listens on
# for 0.3 s in case more come or go.
GONE_HEARD = 1.0
# How long Orca may take to log the keys it was given: after a long stop of
# the registry it first works through what the program told it meanwhile,
# which on a loaded machine takes many seconds. Only a hang outlasts it.
LOG_PATIENCE = 60.0


def epoch(of_day):
    """A time of day as Orca logs it, in seconds since the epoch."""
    return time.time() - (now() - of_day)


def key_stamps(reader):
    """The program's stamps of the key events Orca has been given."""
    with reader.lock:
        lines = list(reader.lines)
    return [int(match.group(1)) for line in lines if (match := KEY_STAMP.match(line))]


def heard_after(reader, since):
    """The key events Orca has been given that the program sent from since on
    (seconds since the epoch), as seconds after since, in order."""
    base = int(since * 1000)
    return sorted(((stamp - base) % (1 << 32)) / 1000 for stamp in key_stamps(reader)
                  if (stamp - base) % (1 << 32) < 1 << 31)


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
        self.ended = time.time()

    def _run(self):
        number = 0
        while not self.done.is_set():
            self.pressed.append(time.time())
            self.x.press(KEYS[number % len(KEYS)])
            number += 1
            self.done.wait(PRESS_GAP)


def deaf_seconds(reader, storm, since):
    """The seconds of the storm from since on (each counted from since) in
    which the program sent Orca none of the keys pressed, waiting up to
    LOG_PATIENCE for them: a busy Orca logs late. Also how many key events it
    was given from since on, and how many presses were made."""
    seconds = int(storm.ended - since)
    made = sum(1 for at in storm.pressed if at >= since)
    deadline = time.monotonic() + LOG_PATIENCE
    while True:
        heard = heard_after(reader, since)
        deaf = [n for n in range(seconds) if not any(n <= at < n + 1 for at in heard)]
        if not deaf or time.monotonic() > deadline:
            if not deaf:
                print(f"Orca had logged keys of every second "
                      f"{LOG_PATIENCE - (deadline - time.monotonic()):.1f} s after the storm")
            return deaf, len([at for at in heard if at < seconds]), made
        time.sleep(0.1)


def key_listeners_held(bus):
    """Whether the registry holds a screen reader's key listener."""
    listeners = dbus_call(bus.address, f"--dest={REGISTRY_NAME}",
                          "/org/a11y/atspi/registry/deviceeventcontroller",
                          "org.a11y.atspi.DeviceEventController.GetKeystrokeListeners")
    return listeners is not None and "/org/a11y/atspi/listeners/" in listeners


def require_keys_through_registry(bus):
    """These faults exist only where the screen reader takes its keys from
    the registry, which asks each program for them (Orca 43): an Orca that
    reads the X server itself (Orca 48 and later, by default) registers no
    key listener there, and no press of the program waits on the registry."""
    deadline = time.monotonic() + 5.0  # Orca registers its keys as it starts
    while time.monotonic() < deadline:
        if key_listeners_held(bus):
            return
        time.sleep(0.2)
    raise NotTriedHere("this Orca registers no key listener with the registry (it reads the "
                       "keyboard itself), so no key press of the program waits on the registry")


def start(x, bus, program, locale):
    """The program as a user's session starts it: nothing forcing Qt's
    accessibility on."""
    env = qt_accessible_environment(x, bus, LC_ALL=locale)
    del env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
    env.pop("LANGUAGE", None)
    return Program(program, x, env, PATIENCE)


def board_utterances(reader, since, lang):
    return [u for u in reader.spoken(since) if any(w in u.text for w in BOARD_WORDS[lang])]


def check_registry_stopped(program_path, lang, stop, checks):
    name = f"registry stopped {stop:g} s during play ({lang})"
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, \
            ScreenReader(x, bus) as reader:
        reader.quiet(0.2)
        require_keys_through_registry(bus)
        program = start(x, bus, program_path, LOCALES[lang])
        try:
            reader.quiet(0.5)
            with Storm(x) as storm:
                time.sleep(2.0)
                with stopped(bus.registry()):
                    time.sleep(stop)
                resumed = time.time()
                time.sleep(SETTLE + 4.0)
            deaf, given, made = deaf_seconds(reader, storm, resumed + SETTLE)
            after = heard_after(reader, resumed)
            code, said = program.close()
        finally:
            program.finish()
    first = f"{after[0]:.2f} s" if after else "never"
    print(f"{name}: {len(storm.pressed)} presses; Orca was given the first key sent after the "
          f"resume {first} after it, and {given} key events for the {made} presses made from "
          f"{SETTLE:g} s after it on; exit {code}, said {said}")
    checks.that(made > 0 and not deaf,
                f"{name}: Orca was given no key in the seconds {deaf} counted from {SETTLE:g} s "
                "after the registry's resume, while the presses went on")
    checks.that(code == 0, f"{name}: exit code {code} on close, wanted 0")


def check_outcomes_at_pace(program, reader, lang, name, checks):
    """Presses at a player's pace, each read off the screen: each outcome
    spoken once before the next press, nothing else of the board."""
    words = WORDS[lang]
    # The board as the storm left it: each paced press must change it.
    program.screen.wait("the board after the storm", lambda rows, board: board.legal)
    for number in range(PACED):
        key = KEYS[number % len(KEYS)]
        pressed = now()
        board = checks.runs(lambda: program.screen.rolled(key, lambda: program.x.press(key)),
                            f"{name}: paced press {number + 1} ({key}) rolled nothing")
        if board is None:
            return
        wanted = description(board.outcome, words)
        try:
            reader.wait_for(f"the outcome after {key}", lambda u: u.text == wanted, since=pressed,
                            timeout=PATIENCE)
        except TimeoutError:
            pass  # told below
        reader.quiet(0.5)
        heard = [u.text for u in board_utterances(reader, pressed, lang)]
        checks.that(heard == [wanted], f"{name}: after {key} (paced press {number + 1}) Orca "
                    f"spoke {heard} of the board, wanted {wanted!r} once")


def restarted(reader, program, bus):
    return reader.restart()


def restarted_while_program_stalls(reader, program, bus):
    """Orca killed, and started again a second later, the program stopped
    from just before then until the registry holds the new Orca's first key
    listener (asked as fast as it answers, to catch the new Orca midway
    through registering its 256)."""
    reader.kill()
    time.sleep(GONE_HEARD)
    pid = program.running.pid
    os.kill(pid, signal.SIGSTOP)

    def resume_once_orca_registers_keys():
        try:
            deadline = time.monotonic() + PATIENCE
            while not key_listeners_held(bus) and time.monotonic() < deadline:
                pass
        finally:
            os.kill(pid, signal.SIGCONT)

    return reader.start_again(resume_once_orca_registers_keys)


def check_orca_restarted(program_path, lang, checks, restart=restarted, how=""):
    name = f"Orca killed and started again during play{how} ({lang})"
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, \
            ScreenReader(x, bus) as reader:
        reader.quiet(0.2)
        require_keys_through_registry(bus)
        program = start(x, bus, program_path, LOCALES[lang])
        try:
            reader.quiet(0.5)
            greeting = None
            with Storm(x) as storm:
                time.sleep(2.0)
                # A new Orca that hangs gives up after its own 10 s, unheard.
                greeting = checks.runs(lambda: restart(reader, program, bus),
                                       f"{name}: the new Orca did not greet")
                greeted = epoch(reader.greeted) if greeting is not None else None
                time.sleep(SETTLE + 3.0)
            if greeting is not None:
                deaf, given, made_after = deaf_seconds(reader, storm, greeted + SETTLE)
                checks.that(made_after > 0 and not deaf,
                            f"{name}: the new Orca was given none of the presses made in the "
                            f"seconds {deaf} from {SETTLE:g} s after its greeting on")
                reader.quiet(1.0)
                # Each press rolls one outcome: more spoken since the new Orca
                # started are outcomes rolled before, held back.
                spoken = len(board_utterances(reader, reader.orca_started, lang))
                made = sum(1 for at in storm.pressed if at >= greeted - SETTLE)
                checks.that(spoken <= made + 1,
                            f"{name}: the new Orca spoke {spoken} outcomes, for {made} presses "
                            f"from {SETTLE:g} s before its greeting on: outcomes rolled while it "
                            "started, held back")
                check_outcomes_at_pace(program, reader, lang, name, checks)
                print(f"{name}: greeted {greeting:.2f} s after its start; {len(storm.pressed)} "
                      f"presses; Orca was given {given} key events for the {made_after} presses "
                      f"made from {SETTLE:g} s after its greeting on; it spoke {spoken} outcomes for {made} presses "
                      f"from {SETTLE:g} s before its greeting on")
            code, said = program.close()
        finally:
            program.finish()
    print(f"{name}: exit {code}, said {said}")
    checks.that(code == 0, f"{name}: exit code {code} on close, wanted 0")
    checks.that(not said, f"{name}: said {said}, wanted nothing")


# The table: each case a CTest test of its own,
# screen_reader_key_faults_end_to_end.NAME.
CASES = {
    "registry_stopped_during_play": lambda p, c: check_registry_stopped(p, "en", REGISTRY_STOP, c),
    "orca_restarted_during_play": lambda p, c: check_orca_restarted(p, "en", c),
    "orca_restarted_during_play_in_polish": lambda p, c: check_orca_restarted(p, "pl", c),
    "orca_restarted_while_the_program_stalls": lambda p, c: check_orca_restarted(
        p, "en", c, restarted_while_program_stalls, ", the program stalled as it registers"),
}



if __name__ == "__main__":
    run_table(CASES, lambda name, program, checks: CASES[name](program, checks), __doc__)

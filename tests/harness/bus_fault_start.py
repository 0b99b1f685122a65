"""The program started where a bus does not answer, as the bus fault tests
start it: its window found and read, each press timed until the board
changes, and the start checked whole (the window, every press rolling, one
line naming the deadline, exit code 0 on close, and what the bus that does
not answer saw of the program)."""

import os
import tempfile
import time

from Xlib import X

from .board_reading import Layout, Screen
from .running_program import RunningProgram, said_lines

# The program's deadline for the buses, all told.
DEADLINE = 1.0
# The probe's hold on a bus that authenticated it and then never answered,
# from the bus's side: the deadline and the 0.2 s its call waits past it,
# about 1.2 s, 1.6 s at most seen with the machine loaded six times over its
# cores, where its threads woke late. The limit tells that from libdbus's own
# 25 s with room for a slower machine; scripts/bench times what the deadline
# costs the window.
HOLD_LIMIT = 5 * DEADLINE
# How long a person waits for the window, for a press to show, and for the
# program to end: far past a start with a silent bus on two busy cores (under
# 2 s), far short of the 25 s libdbus itself would wait. The exact times are
# scripts/bench's.
PATIENCE = 10.0
WINDOW_WAIT = PATIENCE
# A press that rolls the outcome before again, about once in 20,000, shows
# nothing at all; one that a bus holds shows late, after libdbus's own 25 s at
# most. Watched this long, the two are told apart.
REPEAT_WAIT = 30.0
KEYS = ("space", "Return")
PRESSES = 6

class Program:
    """The program started under env, its window found and read."""

    def __init__(self, program, x, env, window_wait):
        self.x = x
        self.started = time.monotonic()
        self.running = RunningProgram(x, [program], env).start()
        try:
            self.window = self.running.find_window(window_wait)
            self.opened = time.monotonic() - self.started
            shot = os.path.join(tempfile.gettempdir(), f"duel-a11y-faults-{os.getpid()}-last.png")
            self.screen = Screen(x, self.window, Layout(96), PATIENCE, shot)
            self.screen.wait("a legal board", lambda rows, board: board.legal)
            self.wait_for_keyboard_focus()
        except (TimeoutError, RuntimeError) as error:
            said = self.finish()
            raise RuntimeError(f"{error}; said {said}") from error

    def wait_for_keyboard_focus(self):
        """Until the window holds the X keyboard focus, which the program takes
        once its window is mapped, later on a busy machine: a key pressed
        before then goes to no window."""
        deadline = time.monotonic() + PATIENCE
        while True:
            focus = self.x.display.get_input_focus().focus
            if getattr(focus, "id", focus) == self.window.id:
                return
            if time.monotonic() > deadline:
                raise TimeoutError(f"the window did not take the keyboard focus within {PATIENCE:g} s")
            time.sleep(0.02)

    def board_bytes(self):
        geometry = self.window.get_geometry()
        left, top = self.x.origin(self.window)
        height = min(geometry.height, Layout(96).button[1])
        root = self.x.display.screen().root
        return root.get_image(left, top, geometry.width, height, X.ZPixmap, 0xFFFFFFFF).data

    def press(self, key):
        """Presses key; milliseconds until the board on the screen changed, or
        None where it did not change within REPEAT_WAIT."""
        before = self.board_bytes()
        pressed = time.monotonic()
        self.x.press(key)
        while time.monotonic() - pressed < REPEAT_WAIT:
            if self.board_bytes() != before:
                shown = 1000 * (time.monotonic() - pressed)
                self.screen.changed(f"a legal board after {key}")
                return shown
        return None

    def close(self):
        """The exit code once the window is closed (None if it did not end
        within PATIENCE), and the lines said."""
        return self.running.close(PATIENCE), self.finish()

    def finish(self):
        """Ends the program where it still runs; the lines it said."""
        self.running.reap()
        return said_lines(self.running.said)


def presses(program, name, checks, count=PRESSES):
    """Each key in turn, count presses; the milliseconds each took to show. A
    key that changed nothing rolled the outcome before again and is pressed once
    more; one that showed only after PATIENCE was held."""
    shown = []
    for number in range(count):
        key = KEYS[number % len(KEYS)]
        what = f"{name}: {key} (press {number + 1})"
        took = program.press(key)
        if took is None:
            print(f"{what} changed nothing within {REPEAT_WAIT:g} s: the outcome before, again; "
                  "pressed again")
            took = program.press(key)
        if not checks.that(took is not None, f"{what} changed nothing within {REPEAT_WAIT:g} s, "
                           "pressed twice"):
            break  # each press after it would wait as long
        shown.append(took)
        checks.that(took <= 1000 * PATIENCE,
                    f"{what} showed only after {took / 1000:.1f} s, past {PATIENCE:g} s")
    return shown


def check_contacts(name, bus, mark, checks):
    """The bus that does not answer sees the program's probe alone, which
    hangs up once the deadline has passed; a second connection is Qt's, given
    the bus that did not answer."""
    taken = bus.connections(mark)
    held = bus.holds(mark, PATIENCE)
    print(f"{name}: the bus that does not answer took {taken} connections, held "
          f"{[h and round(h, 2) for h in held]} s")
    checks.that(taken == 1, f"{name}: the bus that does not answer took {taken} connections, "
                "wanted one, the probe's, and none of Qt's")
    if held and checks.that(held[0] is not None, f"{name}: the probe still held the silent bus "
                            f"{PATIENCE:g} s after the program ended"):
        checks.that(held[0] <= HOLD_LIMIT, f"{name}: the silent bus was held {held[0]:.2f} s, "
                    f"wanted under {HOLD_LIMIT:g} s: the probe gives up at its deadline of "
                    f"{DEADLINE:g} s")


def check_start(program_path, x, env, name, wanted, checks, bus=None, waited=True):
    """The window opens, every press rolls, exit code 0 on close and one line,
    with wanted in it, and the deadline where the program waited for it (a
    bus that refuses is found out at once); what bus, the one that does not
    answer (Contacts or StoppedBus), saw of the program passes check_contacts."""
    mark = bus.mark() if bus is not None else 0
    try:
        program = Program(program_path, x, env, WINDOW_WAIT)
    except (TimeoutError, RuntimeError) as error:
        checks.fail(f"{name}: {error}")
        program = None
    if program is not None:
        try:
            shown = presses(program, name, checks)
            code, said = program.close()
        finally:
            program.finish()
        print(f"{name}: the window opened in {program.opened:.2f} s, presses shown after "
              f"{[round(t) for t in shown]} ms, exit {code}, said {said}")
        checks.that(code == 0, f"{name}: exit code {code} on close, wanted 0")
        told = f"within {DEADLINE:g} s"
        checks.that(len(said) == 1 and wanted in said[0] and (told in said[0]) == waited,
                    f"{name}: wanted one line about the {wanted} "
                    f"{'naming' if waited else 'not naming'} {told!r}, got {said}")
    if bus is not None:
        check_contacts(name, bus, mark, checks)

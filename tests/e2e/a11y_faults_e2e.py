"""The screen readers' bus failing, met by the real program on a private
desktop (Xvfb, session bus, at-spi-bus-launcher, its accessibility bus and
the registry), with a screen reader flagged on: an accessibility bus that is
stopped, so that it takes the connection and never answers, one that goes
through authentication and then answers nothing, wherever the program finds
it (the launcher's GetAddress, the X root window's AT_SPI_BUS property,
AT_SPI_BUS_ADDRESS), a launcher that is stopped, and a registry that is
stopped; and the accessibility bus stopped with QT_LINUX_ACCESSIBILITY_ALWAYS_ON
and no screen reader flagged. Each time the window opens, says one line,
rolls at every press and ends with exit code 0 when closed. The window opens
within 1.1 s: one second for the buses, and the program's own start (more
under a sanitizer).

The session bus stopped before the close, however Qt's bridge found the
accessibility bus, does not keep the program from ending; a session bus
found only at $XDG_RUNTIME_DIR/bus still leads screen readers to the window.

Then, with the real Orca reading, Orca itself stopped a while, whose keys
reach it again once it is back, and the accessibility bus stopped in the
middle of play and killed: once the program has found out, in a press or two, every
press rolls within a few milliseconds, and it says one line at most in all.
Orca takes its keys through the registry, from the program, as Orca 43 always
does: Orca 48 on X11 would read them from the X server itself, past the
program's key passing.

usage: a11y_faults_e2e.py PROGRAM
"""

import contextlib
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from Xlib import X, Xatom

from a11y_session import AccessibilityBus, dbus_call, qt_accessible_environment
from duel_e2e import Layout, Screen
from orca_session import ScreenReader
from stalling_bus import silent_server
from verdict import verdict
from x11_session import Xvfb

# The window opens within this of the start, whatever bus does not answer:
# the program's one second for the buses, and its own start-up where that is
# slower than a tenth of a second (under a sanitizer). A start measured
# there is allowed a little more: the window is looked for every 20 ms, and
# a start that left a bus unanswered was up to 20 ms slower than one with none
# when a sanitizer slows every allocation.
DEADLINE, START_UP, MEASURED_START_SLACK = 1.0, 0.1, 0.05
# How long a person waits for a press to show, and for the program to end.
PATIENCE = 10.0
KEYS = ("space", "Return")
PRESSES = 6
# A press rolls within a few milliseconds: a press waiting for a bus that does
# not answer takes Qt's 100 ms timeout.
PRESS_BUDGET_MS = 50
# Orca 48 takes keys through the registry, from the programs' key passing,
# only where it is told to or has no device of the window system's; Orca 43
# knows no other way, and is deaf to this.
KEYS_THROUGH_REGISTRY = {"ATSPI_USE_LEGACY_DEVICE": "1"}


def said_lines(text):
    return [line for line in text.splitlines() if line.strip()]


def in_short(lines):
    """lines as a count and the different ones."""
    return f"{len(lines)} lines: {sorted(set(lines))}"


@contextlib.contextmanager
def stopped(pid):
    os.kill(pid, signal.SIGSTOP)
    try:
        yield
    finally:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGCONT)


@contextlib.contextmanager
def root_property(x, address):
    """The X root window's AT_SPI_BUS naming address, as a desktop run as
    root sets it."""
    root = x.display.screen().root
    atom = x.display.intern_atom("AT_SPI_BUS")
    root.change_property(atom, Xatom.STRING, 8, address.encode())
    x.display.sync()
    try:
        yield
    finally:
        root.delete_property(atom)
        x.display.sync()


class Program:
    """The program started under env, its window found and read."""

    def __init__(self, program, x, env, window_wait):
        self.x = x
        self.started = time.monotonic()
        self.process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        try:
            self.window = x.find_window("Duel", timeout=window_wait, process=self.process)
            self.opened = time.monotonic() - self.started
            shot = os.path.join(tempfile.gettempdir(), f"duel-a11y-faults-{os.getpid()}-last.png")
            self.screen = Screen(x, self.window, Layout(96), PATIENCE, shot)
            self.screen.wait("a legal board", lambda rows, board: board.legal)
        except (TimeoutError, RuntimeError) as error:
            said = self.finish()
            raise RuntimeError(f"{error}; said {said}") from error

    def board_bytes(self):
        geometry = self.window.get_geometry()
        left, top = self.x.origin(self.window)
        height = min(geometry.height, Layout(96).button[1])
        root = self.x.display.screen().root
        return root.get_image(left, top, geometry.width, height, X.ZPixmap, 0xFFFFFFFF).data

    def press(self, key):
        """Presses key; milliseconds until the board on the screen changed, or
        None where it did not change within PATIENCE."""
        before = self.board_bytes()
        pressed = time.monotonic()
        self.x.press(key)
        while time.monotonic() - pressed < PATIENCE:
            if self.board_bytes() != before:
                shown = 1000 * (time.monotonic() - pressed)
                self.screen.changed(f"a legal board after {key}")
                return shown
        return None

    def close(self):
        """The exit code once the window is closed, and the lines said."""
        self.x.close(self.window)
        try:
            code = self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            code = None
        return code, self.finish()

    def finish(self):
        """Ends the program where it still runs; the lines it said."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.process.stderr.closed:
            return []
        said = said_lines(self.process.stderr.read())
        self.process.stderr.close()
        return said


def presses(program, name, failures):
    """Each key in turn; the milliseconds each took to show."""
    shown = []
    for number in range(PRESSES):
        key = KEYS[number % len(KEYS)]
        took = program.press(key)
        if took is None:
            failures.append(f"{name}: {key} (press {number + 1}) changed nothing within {PATIENCE:g} s")
        else:
            shown.append(took)
    return shown


_window_waits = {}
# A start varies from one to the next, the more so under a sanitizer on a
# busy machine: the slowest of a few stands for the program's own start.
START_SAMPLES = 5
# Two starts at one moment on two cores that other tests keep busy were up to
# 60% apart (the one with a bus to settle the slower): the start beside the
# check, twice over, stands for the program's own start at that moment.
TWIN_SPREAD = 2.0


def no_bus_environment(x):
    return {k: v for k, v in x.environment(DBUS_SESSION_BUS_ADDRESS="disabled:").items()
            if k != "AT_SPI_BUS_ADDRESS"}


def window_wait(program_path, x):
    """How long the window may take with a bus that does not answer: the
    deadline and the program's slowest of a few starts with no bus at all,
    measured once."""
    if program_path not in _window_waits:
        starts = []
        for _ in range(START_SAMPLES):
            program = Program(program_path, x, no_bus_environment(x), PATIENCE)
            program.close()
            starts.append(program.opened)
        _window_waits[program_path] = DEADLINE + max(START_UP,
                                                     max(starts) + MEASURED_START_SLACK)
        print(f"the window may take {_window_waits[program_path]:.2f} s "
              f"(starts with no bus: {[round(t, 2) for t in starts]} s)")
    return _window_waits[program_path]


class TwinStart:
    """The program with no bus, on a display of its own made ready before,
    started once the deadline has passed: its start-up then meets the same
    load as that of the program beside it whose bus does not answer, which
    begins then. On a machine of two cores that other tests share, a start
    measured a while before may be much quicker than one now."""

    def __init__(self, program_path):
        self.program_path = program_path
        self.opened = None
        self.x = Xvfb()
        self.thread = threading.Timer(DEADLINE, self._run)

    def _run(self):
        with contextlib.suppress(TimeoutError, RuntimeError):
            program = Program(self.program_path, self.x, no_bus_environment(self.x), PATIENCE)
            program.close()
            self.opened = program.opened

    def __enter__(self):
        self.x.__enter__()
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.thread.join()
        self.x.__exit__(*exc)


def check_start(program_path, x, env, name, wanted, failures):
    """The window within window_wait, or within the deadline and the start of
    the same program with no bus at the same time, every press rolling, exit
    code 0 on close and one line, with wanted in it."""
    allowed = window_wait(program_path, x)
    try:
        with TwinStart(program_path) as twin:
            program = Program(program_path, x, env, PATIENCE)
    except (TimeoutError, RuntimeError) as error:
        failures.append(f"{name}: {error}")
        return
    if twin.opened is not None:
        allowed = max(allowed, DEADLINE + TWIN_SPREAD * twin.opened)
    try:
        if program.opened > allowed:
            failures.append(f"{name}: the window opened in {program.opened:.2f} s, wanted within "
                            f"{allowed:.2f} s (a start with no bus beside it: {twin.opened} s)")
        shown = presses(program, name, failures)
        code, said = program.close()
    finally:
        program.finish()
    print(f"{name}: the window opened in {program.opened:.2f} s (with no bus beside it: "
          f"{twin.opened and round(twin.opened, 2)} s), presses shown after "
          f"{[round(t) for t in shown]} ms, exit {code}, said {said}")
    if code != 0:
        failures.append(f"{name}: exit code {code} on close, wanted 0")
    if len(said) != 1 or wanted not in said[0]:
        failures.append(f"{name}: wanted one line about the {wanted}, got {said}")


def check_buses_that_stop(program, failures):
    with tempfile.TemporaryDirectory() as folder, Xvfb(width=1024, height=768) as x, \
            AccessibilityBus() as bus, \
            silent_server(os.path.join(folder, "stalls"), authenticating=True) as stalls:
        stalling = f"unix:path={stalls}"
        flagged = qt_accessible_environment(x, bus)
        del flagged["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
        always_on = qt_accessible_environment(x, bus)
        with stopped(bus.daemon()):
            # Qt's bridge takes the variable for a screen reader: no flag needed.
            check_start(program, x, always_on,
                        "accessibility bus stopped, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, no screen "
                        "reader flagged", "accessibility bus", failures)
        bus.flag_screen_reader()
        with stopped(bus.daemon()):
            for name, env in [("accessibility bus stopped, screen reader flagged", flagged),
                              ("accessibility bus stopped, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                               always_on)]:
                check_start(program, x, env, name, "accessibility bus", failures)
        with root_property(x, stalling):
            check_start(program, x, flagged,
                        "the X root window's AT_SPI_BUS authenticating, then silent",
                        "accessibility bus", failures)
        check_start(program, x, dict(always_on, AT_SPI_BUS_ADDRESS=stalling),
                    "AT_SPI_BUS_ADDRESS authenticating, then silent", "accessibility bus", failures)
        with stopped(bus.launcher.pid):
            check_start(program, x, flagged, "launcher stopped, screen reader flagged", "launcher",
                        failures)
        with stopped(bus.registry()):
            check_start(program, x, flagged, "registry stopped, screen reader flagged", "registry",
                        failures)


def check_close_with_session_bus_stopped(program_path, failures):
    """The session bus stopped while the window is open, however Qt's bridge
    found the accessibility bus or was told there is none: the close ends the
    program, with exit code 0."""
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus:
        found = qt_accessible_environment(x, bus)
        given = dict(found, AT_SPI_BUS_ADDRESS=bus.address)
        for name, env in [("AT_SPI_BUS_ADDRESS given", given),
                          ("AT_SPI_BUS_ADDRESS disabled:", dict(given, AT_SPI_BUS_ADDRESS="disabled:")),
                          ("the accessibility bus asked of the session bus", found)]:
            name = f"session bus stopped before the close, {name}"
            try:
                program = Program(program_path, x, env, PATIENCE)
            except (TimeoutError, RuntimeError) as error:
                failures.append(f"{name}: {error}")
                continue
            try:
                with stopped(bus.session.pid):
                    closed = time.monotonic()
                    code, said = program.close()
                    took = time.monotonic() - closed
            finally:
                program.finish()
            print(f"{name}: the close ended the program in {took:.2f} s, exit {code}, said {said}")
            if code != 0:
                failures.append(f"{name}: exit code {code} within {PATIENCE:g} s of the close, "
                                "wanted 0")


def connected_pids(address):
    """The pids of the programs connected to the bus at address."""
    names = dbus_call(address, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus.ListNames") or ""
    pids = set()
    for name in names.replace("[", " ").replace("]", " ").split():
        if name.startswith(":"):
            reply = dbus_call(address, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}")
            if reply:
                pids.add(int(reply.split()[-1]))
    return pids


def check_user_bus_only(program_path, failures):
    """A session bus only at $XDG_RUNTIME_DIR/bus, with no
    DBUS_SESSION_BUS_ADDRESS: the program finds the accessibility bus through
    it, and screen readers find the program there."""
    name = "session bus only at $XDG_RUNTIME_DIR/bus"
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus:
        env = qt_accessible_environment(x, bus)
        del env["DBUS_SESSION_BUS_ADDRESS"]
        socket_path = bus.session_address.split("unix:path=", 1)[1].split(",", 1)[0]
        os.symlink(socket_path, os.path.join(env["XDG_RUNTIME_DIR"], "bus"))
        try:
            program = Program(program_path, x, env, PATIENCE)
        except (TimeoutError, RuntimeError) as error:
            failures.append(f"{name}: {error}")
            return
        try:
            # Qt's bridge may connect a little after the first paint.
            looked = time.monotonic()
            while not (shown := program.process.pid in connected_pids(bus.address)) and \
                    time.monotonic() - looked < PATIENCE:
                time.sleep(0.05)
            code, said = program.close()
        finally:
            program.finish()
    print(f"{name}: on the accessibility bus {shown}, exit {code}, said {said}")
    if not shown:
        failures.append(f"{name}: the painted window's program is not on the accessibility bus")
    if code != 0 or said:
        failures.append(f"{name}: exit code {code}, said {said}; wanted 0 and nothing")


def keys_heard(reader):
    """How many key events Orca's debug log says it has been given: Orca 43
    and Orca 48 alike write a line opening so for each press and release."""
    with reader.lock:
        return sum(1 for line in reader.lines if line.startswith("KEYBOARD_EVENT:"))


def check_bus_stops_under_orca(program_path, failures):
    """Orca reading; Orca itself stopped a while, which the registry waits for:
    a slow screen reader, whose keys must still reach it once it is back;
    then the accessibility bus stopped, then killed, mid-play."""
    name = "accessibility bus stopping under Orca"
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, \
            ScreenReader(x, bus, orca_env=KEYS_THROUGH_REGISTRY) as reader:
        reader.quiet(0.2)
        program = Program(program_path, x, qt_accessible_environment(x, bus), PATIENCE)
        try:
            reader.quiet(0.5)
            shown = {"live": presses(program, f"{name}, live", failures)}
            with stopped(reader.orca.pid):
                shown["Orca stopped"] = presses(program, f"{name}, Orca stopped", failures)
            reader.quiet(0.5)
            heard = keys_heard(reader)
            shown["Orca back"] = presses(program, f"{name}, Orca back", failures)
            reader.quiet(0.5)
            heard_back = keys_heard(reader) - heard
            daemon = bus.daemon()
            with stopped(daemon):
                shown["bus stopped"] = presses(program, f"{name}, bus stopped", failures)
                os.kill(daemon, signal.SIGKILL)
            time.sleep(0.2)
            shown["bus killed"] = presses(program, f"{name}, bus killed", failures)
            code, said = program.close()
        finally:
            program.finish()
    print(f"{name}: presses shown after " +
          ", ".join(f"{what} {[round(t) for t in times]} ms" for what, times in shown.items()) +
          f"; Orca back heard {heard_back} key events; exit {code}, said {in_short(said)}")
    if heard_back < PRESSES:
        failures.append(f"{name}: once back, Orca heard {heard_back} key events of {PRESSES} "
                        "presses")
    for what in ("bus stopped", "bus killed"):
        # The first presses find out that the bus has stopped.
        later = shown[what][2:]
        if later and statistics.median(later) > PRESS_BUDGET_MS:
            failures.append(f"{name}: presses with the {what} took "
                            f"{[round(t) for t in shown[what]]} ms to show")
    if len(said) > 1:
        failures.append(f"{name}: said {in_short(said)}, wanted one line at most")
    if code != 0:
        failures.append(f"{name}: exit code {code} on close, wanted 0")


def main(program):
    failures = []
    check_buses_that_stop(program, failures)
    check_close_with_session_bus_stopped(program, failures)
    check_user_bus_only(program, failures)
    check_bus_stops_under_orca(program, failures)
    return verdict(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

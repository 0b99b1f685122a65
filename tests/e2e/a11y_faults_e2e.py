"""The screen readers' bus failing, met by the real program on a private
desktop (Xvfb, session bus, at-spi-bus-launcher, its accessibility bus and
the registry), with a screen reader flagged on: an accessibility bus that is
stopped, so that it takes the connection and never answers, one that goes
through authentication and then answers nothing, wherever the program finds
it (the launcher's GetAddress, the X root window's AT_SPI_BUS property,
AT_SPI_BUS_ADDRESS), a launcher that is stopped, and a registry that is
stopped; and the accessibility bus stopped with QT_LINUX_ACCESSIBILITY_ALWAYS_ON
and no screen reader flagged. Each time the window opens, says one line
naming its one-second deadline, rolls at every press and ends with exit code
0 when closed. A bus of our own that never answers sees the program's probe
alone, which hangs up once the deadline has passed: Qt is never given it.

The session bus stopped before the close, however Qt's bridge found the
accessibility bus, does not keep the program from ending; a session bus
found only at $XDG_RUNTIME_DIR/bus still leads screen readers to the window,
and an X server stopped 3 s at the start or reached over a slow link keeps
the real Orca, started as a user's session starts it, reading the window and
speaking each press.

Then, with the real Orca reading, Orca itself stopped a while, whose keys
reach it again once it is back, and the accessibility bus stopped in the
middle of play and killed: every press rolls, and the program says one line
in all, that key presses no longer wait for the registry.
Orca takes its keys through the registry, from the program, as Orca 43 always
does: Orca 48 on X11 would read them from the X server itself, past the
program's key passing.

usage: a11y_faults_e2e.py [--list | --case NAME] PROGRAM
"""

import contextlib
import os
import signal
import tempfile
import time

from Xlib import Xatom

from harness.a11y_session import AccessibilityBus, dbus_call, qt_accessible_environment
from harness.bus_fault_start import PATIENCE, PRESSES, Program, check_start, presses
from harness.cases import run_table
from harness.orca_session import KEYS, ScreenReader, Session, now
from harness.outcome_words import WORDS, description
from harness.running_program import said_lines
from harness.slow_x_link import slow_link
from harness.stalling_bus import Contacts, StoppedBus, silent_server, stopped
from harness.x11_session import Xvfb

# What the program says once presses have waited in vain for the registry.
KEYS_FREED = "key presses no longer wait for it"
# Orca 48 takes keys through the registry, from the programs' key passing,
# only where it is told to or has no device of the window system's; Orca 43
# knows no other way, and is deaf to this.
KEYS_THROUGH_REGISTRY = {"ATSPI_USE_LEGACY_DEVICE": "1"}


def in_short(lines):
    """lines as a count and the different ones."""
    return f"{len(lines)} lines: {sorted(set(lines))}"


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


def check_buses_that_stop(program, checks):
    contacts = Contacts()
    with tempfile.TemporaryDirectory() as folder, Xvfb(width=1024, height=768) as x, \
            AccessibilityBus() as bus, \
            silent_server(os.path.join(folder, "stalls"), authenticating=True,
                          contacts=contacts) as stalls:
        stalling = f"unix:path={stalls}"
        flagged = qt_accessible_environment(x, bus)
        del flagged["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
        always_on = qt_accessible_environment(x, bus)
        with stopped(bus.daemon()):
            # Qt's bridge takes the variable for a screen reader: no flag needed.
            check_start(program, x, always_on,
                        "accessibility bus stopped, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, no screen "
                        "reader flagged", "accessibility bus", checks, StoppedBus(bus.address))
        bus.flag_screen_reader()
        with stopped(bus.daemon()):
            for name, env in [("accessibility bus stopped, screen reader flagged", flagged),
                              ("accessibility bus stopped, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                               always_on)]:
                check_start(program, x, env, name, "accessibility bus", checks,
                            StoppedBus(bus.address))
        with root_property(x, stalling):
            check_start(program, x, flagged,
                        "the X root window's AT_SPI_BUS authenticating, then silent",
                        "accessibility bus", checks, contacts)
        check_start(program, x, dict(always_on, AT_SPI_BUS_ADDRESS=stalling),
                    "AT_SPI_BUS_ADDRESS authenticating, then silent", "accessibility bus", checks,
                    contacts)
        with stopped(bus.launcher.pid):
            check_start(program, x, flagged, "launcher stopped, screen reader flagged", "launcher",
                        checks)
        with stopped(bus.registry()):
            check_start(program, x, flagged, "registry stopped, screen reader flagged", "registry",
                        checks)


def check_close_with_session_bus_stopped(program_path, checks):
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
                checks.fail(f"{name}: {error}")
                continue
            try:
                with stopped(bus.session.pid):
                    closed = time.monotonic()
                    code, said = program.close()
                    took = time.monotonic() - closed
            finally:
                program.finish()
            print(f"{name}: the close ended the program in {took:.2f} s, exit {code}, said {said}")
            checks.that(code == 0, f"{name}: exit code {code} within {PATIENCE:g} s of the close, "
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


def check_user_bus_only(program_path, checks):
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
            checks.fail(f"{name}: {error}")
            return
        try:
            # Qt's bridge may connect a little after the first paint.
            looked = time.monotonic()
            while not (shown := program.running.pid in connected_pids(bus.address)) and \
                    time.monotonic() - looked < PATIENCE:
                time.sleep(0.05)
            code, said = program.close()
        finally:
            program.finish()
    print(f"{name}: on the accessibility bus {shown}, exit {code}, said {said}")
    checks.that(shown, f"{name}: the painted window's program is not on the accessibility bus")
    checks.that(code == 0 and not said, f"{name}: exit code {code}, said {said}; wanted 0 and nothing")


# How long a window over a link adding 150 ms to each answer of the X server
# may take to open: about 11 s here, as long as a plain Qt program's.
SLOW_LINK_WAIT = 60.0
# How long the X server stops as the program starts.
X_STOP = 3.0
# How long Qt's bridge may take to join the accessibility bus once the window
# is painted, and Orca to speak a press's outcome: far past the 3.3 s at most
# seen here (the first press over the slow link).
SPEECH_WAIT = 20.0


def socket_count(pid):
    """How many sockets the process has open."""
    count = 0
    with contextlib.suppress(OSError):
        for fd in os.listdir(f"/proc/{pid}/fd"):
            with contextlib.suppress(OSError):
                count += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:")
    return count


def stop_x_once_connected(x):
    """What stops the X server for X_STOP seconds as soon as the running
    program has connected to anything."""
    def stop(running):
        while socket_count(running.pid) == 0 and running.process.poll() is None:
            time.sleep(0.001)
        with stopped(x.process.pid):
            time.sleep(X_STOP)
    return stop


def check_slow_x_server(program_path, checks, stop):
    """The X server stopped for 3 s as soon as the program has connected to
    anything, or reached over a link that adds 150 ms to each answer, as a
    remote program's display is, with Orca running as a user's session
    starts it (Orca itself on the X server's own socket): the window is as
    late as the X server makes it, and the program is on the accessibility
    bus all the same, Orca reads its button once the window is open and
    speaks the outcome of each press, and the program says nothing."""
    words = WORDS["en"]
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as bus, \
            slow_link(x, 0.15) as display, ScreenReader(x, bus, SLOW_LINK_WAIT) as reader:
        if stop:
            name, given = f"X server stopped {X_STOP:g} s at the start", {"starting": stop_x_once_connected(x)}
        else:
            name, given = "X server over a link adding 150 ms to each answer", {"display": display}
        reader.quiet(0.2)
        session, spoken, shown, code = None, [], False, None
        try:
            session = Session(x, bus, reader, program_path, "C.UTF-8", SLOW_LINK_WAIT, **given)
            opened = now() - session.started
            looked = time.monotonic()
            while not (shown := session.program.pid in connected_pids(bus.address)) and \
                    time.monotonic() - looked < SPEECH_WAIT:
                time.sleep(0.1)
            first = description(session.board.outcome, words)
            with contextlib.suppress(TimeoutError):
                reader.wait_for("Orca's reading of the button", lambda u: u.text == first,
                                since=session.started, timeout=SPEECH_WAIT)
            read = [u for u in reader.spoken(session.started) if u.text == first]
            reader.quiet(0.5)
            for key in KEYS:
                pressed = now()
                x.press(key)
                with contextlib.suppress(TimeoutError):
                    session.board = session.screen.changed(f"a new board after {key}",
                                                           session.screen.press_wait)
                seen = now() - pressed
                wanted = description(session.board.outcome, words)
                try:
                    heard = reader.wait_for(f"the outcome after {key}", lambda u: u.text == wanted,
                                            since=pressed, timeout=SPEECH_WAIT).at - pressed
                except TimeoutError:
                    heard = None
                spoken.append((key, session.board.outcome, seen, heard))
                reader.quiet(0.5)
            code = session.program.close(SLOW_LINK_WAIT)
        except (TimeoutError, RuntimeError) as error:
            checks.fail(f"{name}: {error}")
            return
        finally:
            if session is not None:
                session.program.reap()
    said = said_lines(session.program.said)
    print(f"{name}: the window opened {opened:.2f} s after the start, on the accessibility bus "
          f"{shown}, the button read by Orca {len(read)} times; " +
          ", ".join(f"{key} rolled {outcome}, seen after {1000 * seen:.0f} ms, " +
                    ("not spoken" if heard is None else f"spoken after {1000 * heard:.0f} ms")
                    for key, outcome, seen, heard in spoken) + f"; exit {code}, said {said}")
    checks.that(shown, f"{name}: the program is not on the accessibility bus, so no screen "
                       "reader can read its window")
    checks.that(len(read) == 1, f"{name}: Orca read the button {len(read)} times as the window "
                                f"opened, wanted once")
    for key, outcome, _, heard in spoken:
        checks.that(heard is not None, f"{name}: Orca did not speak {outcome}, rolled by {key}, "
                                       f"within {SPEECH_WAIT:g} s")
    checks.that(code == 0 and not said, f"{name}: exit code {code}, said {said}; wanted 0 and nothing")


def keys_heard(reader):
    """How many key events Orca's debug log says it has been given: Orca 43
    and Orca 48 alike write a line opening so for each press and release."""
    with reader.lock:
        return sum(1 for line in reader.lines if line.startswith("KEYBOARD_EVENT:"))


def keys_heard_since(reader, heard, wanted):
    """How many key events Orca has been given since it had heard heard,
    waiting up to PATIENCE for wanted of them: a busy Orca writes its log
    late, and a pause in its speech says nothing of its keys."""
    deadline = time.monotonic() + PATIENCE
    while keys_heard(reader) - heard < wanted and time.monotonic() < deadline:
        time.sleep(0.05)
    return keys_heard(reader) - heard


def check_bus_stops_under_orca(program_path, checks):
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
            shown = {"live": presses(program, f"{name}, live", checks)}
            with stopped(reader.orca.pid):
                shown["Orca stopped"] = presses(program, f"{name}, Orca stopped", checks)
            reader.quiet(0.5)
            heard = keys_heard(reader)
            shown["Orca back"] = presses(program, f"{name}, Orca back", checks)
            heard_back = keys_heard_since(reader, heard, PRESSES)
            daemon = bus.daemon()
            with stopped(daemon):
                shown["bus stopped"] = presses(program, f"{name}, bus stopped", checks)
                os.kill(daemon, signal.SIGKILL)
            time.sleep(0.2)
            shown["bus killed"] = presses(program, f"{name}, bus killed", checks)
            code, said = program.close()
        finally:
            program.finish()
    print(f"{name}: presses shown after " +
          ", ".join(f"{what} {[round(t) for t in times]} ms" for what, times in shown.items()) +
          f"; Orca back heard {heard_back} key events; exit {code}, said {in_short(said)}")
    checks.that(heard_back >= PRESSES,
                f"{name}: once back, Orca heard {heard_back} key events of {PRESSES} presses")
    # A press that waited in vain for the stopped bus is told, and presses
    # wait no more; said once in all, whether Orca's stop or the bus's came first.
    checks.that(len(said) == 1 and KEYS_FREED in said[0],
                f"{name}: said {in_short(said)}, wanted one line: {KEYS_FREED!r}")
    checks.that(code == 0, f"{name}: exit code {code} on close, wanted 0")


# The table: each case a CTest test of its own,
# accessibility_bus_faults_end_to_end.NAME.
CASES = {
    "buses_that_stop": check_buses_that_stop,
    "close_with_session_bus_stopped": check_close_with_session_bus_stopped,
    "user_bus_only": check_user_bus_only,
    "x_server_stopped_at_the_start":
        lambda program, checks: check_slow_x_server(program, checks, stop=True),
    "x_server_over_a_slow_link":
        lambda program, checks: check_slow_x_server(program, checks, stop=False),
    "bus_stops_under_orca": check_bus_stops_under_orca,
}



if __name__ == "__main__":
    run_table(CASES, lambda name, program, checks: CASES[name](program, checks), __doc__)

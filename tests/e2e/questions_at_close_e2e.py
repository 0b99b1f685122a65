"""A screen reader that keeps asking while the window closes, as Orca does:
the real duel program on a private desktop (Xvfb, session bus, accessibility
bus and registry), asked for its accessible root's children from several
clients at once while a window manager closes its window.

usage: questions_at_close_e2e.py [--rounds N] PROGRAM

Checks, each round: the program ends with 0 and says nothing on stderr. Under
the sanitizers this holds only if every answer Qt still owed as it stopped went
out rather than being dropped (a leak at exit).
"""

import argparse
import subprocess
import sys
import threading
import time

from harness.a11y_session import AccessibilityBus, dbus_call, qt_accessible_environment
from harness.running_program import RunningProgram
from harness.verdict import Checks, verdict
from harness.x11_session import Xvfb

ASKERS = 12
BUS = ("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus")


def name_on_bus(address, pid):
    """The program's unique name on the accessibility bus."""
    names = dbus_call(address, *BUS, "org.freedesktop.DBus.ListNames") or ""
    for name in names.split():
        if name.startswith(":"):
            owner = dbus_call(address, *BUS, "org.freedesktop.DBus.GetConnectionUnixProcessID",
                              f"string:{name}")
            if owner is not None and owner.split()[-1] == str(pid):
                return name
    return None


def ask_until(address, name, done):
    while not done.is_set():
        subprocess.run(["dbus-send", f"--bus={address}", f"--dest={name}", "--type=method_call",
                        "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties.Get",
                        "string:org.a11y.atspi.Accessible", "string:ChildCount"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def close_while_asked(program, timeout):
    """One round; what went wrong, or None."""
    with Xvfb(width=800, height=600) as x, AccessibilityBus() as bus, \
            RunningProgram(x, [program], qt_accessible_environment(x, bus)) as running:
        done = threading.Event()
        askers = []
        try:
            running.find_window(timeout)
            deadline = time.monotonic() + timeout
            name = None
            while name is None and time.monotonic() < deadline:
                name = name_on_bus(bus.address, running.pid)
            if name is None:
                return "the program never joined the accessibility bus"
            askers = [threading.Thread(target=ask_until, args=(bus.address, name, done))
                      for _ in range(ASKERS)]
            for asker in askers:
                asker.start()
            time.sleep(0.3)
            code = running.close(timeout)
            if code is None:
                return f"still running {timeout} s after its window was closed"
        finally:
            done.set()
            for asker in askers:
                asker.join()
        running.reap()
        said = running.said.strip()
        if code != 0 or said:
            return f"exit {code}, said on stderr:\n{said}"
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("program")
    args = parser.parse_args()
    checks = Checks()
    for number in range(args.rounds):
        fault = close_while_asked(args.program, args.timeout)
        print(f"round {number + 1}: {fault or 'ended cleanly'}")
        checks.that(not fault, f"round {number + 1}: {fault}")
    return verdict(checks)


if __name__ == "__main__":
    sys.exit(main())

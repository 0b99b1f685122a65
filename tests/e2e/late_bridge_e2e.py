"""Qt's accessibility bridge coming on after the window took the focus, as on
a busy machine where the session bus names the accessibility bus late: a
session bus whose every answer comes 0.05 s late, well within the program's
deadline, and a screen reader that listens from before the start. The
screen reader is told which control holds the focus, once the bridge is up.

usage: late_bridge_e2e.py PROGRAM
"""

import os
import sys
import tempfile
import time

from harness.a11y_session import AccessibilityBus, qt_accessible_environment
from harness.running_program import RunningProgram
from harness.stalling_bus import slow_bus
from harness.verdict import Checks, verdict
from harness.x11_session import Xvfb

# Each answer of the session bus this late: Qt's bridge asks it for the
# accessibility bus after the window has shown.
LATE = 0.05
# How long a person waits for the window, and for a screen reader to speak.
PATIENCE = 10.0


class Focus:
    """The focus events AT-SPI delivers: (application, role name) each."""

    KINDS = ("object:state-changed:focused", "focus:")

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.pyatspi, self.context = pyatspi, GLib.MainContext.default()
        self.seen = []
        for kind in self.KINDS:
            pyatspi.Registry.registerEventListener(self._record, kind)

    def _record(self, event):
        if event.type.startswith("object:state-changed") and not event.detail1:
            return  # a control losing the focus
        try:
            self.seen.append((event.host_application.name, event.source.getRoleName()))
        except Exception:  # gone before we looked
            pass

    def wait_for(self, wanted, timeout):
        """Whether one of the events wanted came within timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and not wanted & set(self.seen):
            while self.context.pending():
                self.context.iteration(False)
            time.sleep(0.01)
        return bool(wanted & set(self.seen))

    def close(self):
        for kind in self.KINDS:
            self.pyatspi.Registry.deregisterEventListener(self._record, kind)


def main(program):
    checks = Checks()
    with tempfile.TemporaryDirectory() as folder, Xvfb(width=1024, height=768) as x, \
            AccessibilityBus() as bus:
        os.environ.update(bus.environment())  # this process is the screen reader
        import pyatspi
        focus = Focus(pyatspi)
        session_path = bus.session_address.split("unix:path=", 1)[1].split(",", 1)[0]
        with slow_bus(os.path.join(folder, "slow"), session_path, LATE) as slow:
            env = qt_accessible_environment(x, bus, DBUS_SESSION_BUS_ADDRESS=f"unix:path={slow}")
            running = RunningProgram(x, [program], env).start()
            try:
                running.find_window(PATIENCE)
                # The button's role is "push button" to at-spi2-core 2.46,
                # "button" to 2.56.
                told = focus.wait_for({("duel", "push button"), ("duel", "button")}, PATIENCE)
                print(f"focus events seen: {focus.seen}")
                checks.that(told, "the screen reader was never told that the button holds the "
                                    f"focus (focus events seen: {focus.seen})")
                checks.none_of(running.close_problems(PATIENCE))
            except (TimeoutError, RuntimeError) as error:
                checks.fail(str(error))
            finally:
                focus.close()
                running.reap()
                said = running.said.strip()
        checks.that(not said, f"the program said {said!r}: the session bus was left out, so the "
                    "bridge never came on")
    return verdict(checks)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

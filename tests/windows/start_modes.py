"""The Windows program started as a shortcut or `start` starts it: normal,
maximised, and minimised without activation. Under Wine in a private Xvfb,
the window's state as X shows it: its size against the screen's and whether
it holds the input focus.

usage: start_modes.py [--list | --case NAME] [--window-manager] START_WITH.exe DUEL.exe
(WINEPREFIX must be ready)

Without a window manager Wine must place its windows itself (the X11
driver's Managed=N); otherwise it would wait for one to maximise or iconify.
--window-manager starts each under Openbox instead, and reads the window's
state as Openbox shows it (_NET_WM_STATE, _NET_ACTIVE_WINDOW).
"""

import contextlib
import sys
import time

from harness.cases import chosen
from harness.running_program import RunningProgram
from harness.verdict import Checks, verdict
from harness.window_manager import Openbox
from harness.wine_dpi import wine_reg
from harness.x11_session import Xvfb

TIMEOUT = 30
X11_DRIVER = r"HKCU\Software\Wine\X11 Driver"
# The table, each mode a CTest test of its own (windows_start_modes.NAME, and
# windows_start_modes_under_window_manager.NAME): the ShowWindow command, and
# what the window should look like.
MODES = {"normal": (1, "normal"), "maximised": (3, "maximised"),
         "minimised_without_activation": (7, "minimised")}


def state_of(x, window):
    """(what the window looks like, whether it holds the input focus)."""
    geometry = window.get_geometry()
    left, top = x.origin(window)
    focused = x.display.get_input_focus().focus == window
    # Wine knows the screen as the first display it met showed it, so a
    # maximised window fills that: at the screen's corner, its frame beyond
    # it, and far larger than the 264 x 155 of a normal window.
    if left <= 0 and top <= 0 and geometry.width >= 2 * 256 and geometry.height >= 2 * 128:
        return "maximised", focused
    # A minimised window shows at most its title, never the board.
    if geometry.width < 256 or geometry.height < 128:
        return "minimised", focused
    return "normal", focused


def check_mode(launcher, program, name, show, wanted, managed, checks):
    name = name.replace("_", " ")
    with Xvfb(1024, 768) as x, (Openbox(x) if managed else contextlib.nullcontext()) as wm:
        running = RunningProgram(x, ["wine", launcher, str(show), program], stderr=sys.stderr).start()
        try:
            # Under Openbox the window to read and close is its client window.
            if wm:
                running.window = wm.find_client("Duel", TIMEOUT, running.process)
            else:
                running.find_window(TIMEOUT)
            window = running.window
            # Seen the same for a second: what the window settled on.
            deadline, seen, since = time.monotonic() + TIMEOUT, None, time.monotonic()
            while time.monotonic() < deadline and time.monotonic() - since < 1.0:
                now = wm.state_of(window) if wm else state_of(x, window)
                if now != seen:
                    seen, since = now, time.monotonic()
                time.sleep(0.05)
            looks, focused = seen
            print(f"started {name}: the window looks {looks}, {'with' if focused else 'without'} the focus")
            checks.that(looks == wanted, f"started {name}, the window opened {looks}")
            checks.that(focused == (wanted != "minimised"),
                        f"started {name}, the window {'took' if focused else 'did not take'} the focus")
            checks.none_of(running.close_problems(TIMEOUT), f"started {name}: ")
        except (TimeoutError, RuntimeError) as error:
            checks.fail(f"started {name}: {error}")
        finally:
            running.reap()


def run(names, launcher, program, managed):
    if not managed:
        wine_reg("add", X11_DRIVER, "/v", "Managed", "/t", "REG_SZ", "/d", "N")
    try:
        checks = Checks()
        for name in names:
            check_mode(launcher, program, name, *MODES[name], managed, checks)
    finally:
        wine_reg("delete", X11_DRIVER, "/v", "Managed")
    return verdict(checks)


if __name__ == "__main__":
    names, arguments = chosen(MODES)
    managed = "--window-manager" in arguments[0:1]
    arguments = arguments[1:] if managed else arguments
    if len(arguments) != 2:
        sys.exit(__doc__)
    sys.exit(run(names, *arguments, managed))

"""The Windows program started as a shortcut or `start` starts it: normal,
maximised, and minimised without activation. Under Wine in a private Xvfb,
the window's state as X shows it: its size against the screen's and whether
it holds the input focus.

usage: start_modes.py [--window-manager] START_WITH.exe DUEL.exe
(WINEPREFIX must be ready)

Without a window manager Wine must place its windows itself (the X11
driver's Managed=N); otherwise it would wait for one to maximise or iconify.
--window-manager starts each under Openbox instead, and reads the window's
state as Openbox shows it (_NET_WM_STATE, _NET_ACTIVE_WINDOW).
"""

import contextlib
import sys
import time

from harness.running_program import RunningProgram
from harness.verdict import verdict
from harness.window_manager import Openbox
from harness.wine_dpi import wine_reg
from harness.x11_session import Xvfb

TIMEOUT = 30
X11_DRIVER = r"HKCU\Software\Wine\X11 Driver"
# (name, ShowWindow command, what the window should look like)
MODES = [("normal", 1, "normal"), ("maximised", 3, "maximised"),
         ("minimised without activation", 7, "minimised")]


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


def check_mode(launcher, program, name, show, wanted, managed):
    failures = []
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
            if looks != wanted:
                failures.append(f"started {name}, the window opened {looks}")
            if focused != (wanted != "minimised"):
                failures.append(f"started {name}, the window {'took' if focused else 'did not take'} the focus")
            failures += [f"started {name}: {problem}" for problem in running.close_problems(TIMEOUT)]
        except (TimeoutError, RuntimeError) as error:
            failures.append(f"started {name}: {error}")
        finally:
            running.reap()
    return failures


def run(launcher, program, managed):
    if not managed:
        wine_reg("add", X11_DRIVER, "/v", "Managed", "/t", "REG_SZ", "/d", "N")
    try:
        failures = []
        for name, show, wanted in MODES:
            failures += check_mode(launcher, program, name, show, wanted, managed)
    finally:
        wine_reg("delete", X11_DRIVER, "/v", "Managed")
    return verdict(failures)


if __name__ == "__main__":
    managed = "--window-manager" in sys.argv[1:2]
    arguments = sys.argv[2:] if managed else sys.argv[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    sys.exit(run(*arguments, managed))

"""The Windows program told that its window now stands on a monitor of
another dpi, as when it is dragged there: it takes the suggested place,
redraws itself at the new scale and gives the title bar and the taskbar
icons of the sizes that dpi calls for, then back again. Looked at through X
under Wine, read by the end-to-end reader at each scale.

usage: dpi_change.py INSIDE_CALL.exe DUEL.exe [SCREENSHOT.png]
(WINEPREFIX must be ready, its screen at 96 dpi)
"""

import os
import subprocess
import sys
import tempfile

from Xlib import X

from harness.board_reading import Client, Layout, Screen, check_button
from harness.running_program import RunningProgram
from harness.verdict import Checks, verdict
from harness.x11_session import Xvfb, save_png

TIMEOUT = 30
# Wine draws a push button's frame one pixel wide at every scale.
WINE_BUTTON_FRAME = 1
# (new dpi, the dpi before, where the system suggests the window's top-left corner)
MOVES = [(192, 96, (300, 200)), (144, 192, (40, 30)), (96, 144, (120, 90))]


def icon_sizes(x, window):
    """The sizes of the icons that the window gives the desktop, largest first."""
    icons = window.get_full_property(x.display.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
    values, sizes = list(icons.value) if icons is not None else [], []
    while len(values) >= 2:
        width, height = values[:2]
        sizes.append(width if width == height else (width, height))
        values = values[2 + width * height:]
    return sorted(sizes, reverse=True)


def check_icons(x, window, dpi, checks):
    # Windows' own sizes: 32 for the taskbar and 16 for the title bar at 96 dpi.
    wanted = [round(32 * dpi / 96), round(16 * dpi / 96)]
    seen = icon_sizes(x, window)
    checks.that(seen == wanted, f"at {dpi} dpi the window's icons are {seen} px, not {wanted}")


def look(screen, dpi, checks):
    """The window read at dpi's layout once its board reads legal there."""
    layout = Layout(dpi)
    screen.layout = layout
    try:
        board = screen.wait(f"the window at {dpi} dpi",
                            lambda rows, board: board.legal and board.client_size == layout.client)
    except TimeoutError as error:
        checks.fail(str(error))
        return None
    client = Client(screen.rows)
    print(f"at {dpi} dpi: {client.size[0]} x {client.size[1]} client area, board {board.outcome}")
    checks.none_of(board.problems, f"at {dpi} dpi: ")
    checks.none_of(check_button(client, layout, WINE_BUTTON_FRAME), f"at {dpi} dpi: ")
    return client


def run(inside_call, program, screenshot):
    checks = Checks()
    with Xvfb(width=1024, height=768) as x, \
            RunningProgram(x, ["wine", program], stderr=sys.stderr) as running:
        try:
            window = running.find_window(TIMEOUT)
            last_shot = os.path.join(tempfile.gettempdir(), "duel-dpi-change-last.png")
            screen = Screen(x, window, Layout(96), TIMEOUT, last_shot)
            look(screen, 96, checks)
            check_icons(x, window, 96, checks)
            for new, old, (left, top) in MOVES:
                before = x.origin(window)
                told = subprocess.run(["wine", inside_call, "dpi-change", *map(str, (new, old, left, top))],
                                      env=x.environment(), capture_output=True, text=True)
                print(told.stdout.strip() or told.stderr.strip())
                if not checks.that(told.returncode == 0, f"the window did not answer a change to {new} dpi"):
                    continue
                if look(screen, new, checks) is None:
                    continue
                check_icons(x, window, new, checks)
                checks.that(x.origin(window) != before,
                            f"the window stayed at {before} after a change to {new} dpi")
                if new == 192 and screenshot:
                    save_png(screenshot, *x.screenshot(window))
            checks.none_of(running.close_problems(TIMEOUT))
        except (TimeoutError, RuntimeError) as error:
            checks.fail(str(error))
    return verdict(checks)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    sys.exit(run(*sys.argv[1:3], sys.argv[3] if len(sys.argv) == 4 else None))

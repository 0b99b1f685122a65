"""Dots per inch that no screen has, set where a user sets them (QT_FONT_DPI,
the X resource Xft.dpi): the real program in a private Xvfb counts each as 96
and says so in one line, and its window is the usual 256 x 128 with a legal
board and a whole button, read from a screenshot as a person reads it.

usage: broken_dpi_e2e.py PROGRAM
"""

import os
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from harness.board_reading import Client, Layout, Screen, check_button
from harness.running_program import RunningProgram, said_lines
from harness.x11_session import Xvfb
from harness.verdict import verdict

BROKEN = ["0", "1", "47", "961", "10000", "2147483647", "1e6", "garbage"]
# (where, value, the dpi the window should be laid out at, what it should say)
ROWS = ([("QT_FONT_DPI", value, 96, f"QT_FONT_DPI={value} ") for value in BROKEN]
        + [("Xft.dpi", value, 96, f"Xft.dpi: {value} ") for value in BROKEN]
        # Settings a screen can have, which are taken and not told.
        + [("QT_FONT_DPI", "120", 120, None), ("Xft.dpi", "120", 120, None)])
AT_ONCE = 6


def run_row(program, where, value, dpi, wanted):
    """What was seen of the program's window and words for one setting, and
    what is wrong with them."""
    name = f"{where} {value}"
    problems, seen = [], []
    with Xvfb(width=1024, height=768) as x:
        extra = {}
        if where == "Xft.dpi":
            x.set_resource("Xft.dpi", value)
        else:
            x.set_resource("Xft.dpi", "96")
            extra[where] = value
        with RunningProgram(x, [program], x.environment(**extra)) as running:
            try:
                window = running.find_window(30)
                geometry = window.get_geometry()
                if geometry.width > 1024 or geometry.height > 768:
                    problems.append(f"a {geometry.width} x {geometry.height} window")
                else:
                    last_shot = os.path.join(tempfile.gettempdir(), f"duel-dpi-{where}-{value}-last.png")
                    screen = Screen(x, window, Layout(dpi), 30, last_shot)
                    board = screen.wait("a legal board", lambda rows, board: board.legal)
                    client = Client(screen.rows)
                    problems += board.problems
                    if client.size != screen.layout.client:
                        problems.append(f"client area {client.size}, wanted {screen.layout.client}")
                    else:
                        problems += check_button(client, screen.layout)
                    seen.append(f"{board.outcome} in {client.size[0]} x {client.size[1]}, "
                                f"glyphs {board.tallest} px tall")
                problems += running.close_problems(15)
            except (TimeoutError, RuntimeError) as error:
                problems.append(str(error))
    lines = said_lines(running.said)
    print(f"{name}: {'; '.join(seen)}; said {lines}")
    if wanted is None and lines:
        problems.append(f"said {lines} of a dpi a screen can have")
    if wanted is not None and (len(lines) != 1 or wanted not in lines[0] or "counting 96" not in lines[0]):
        problems.append(f"wanted one line naming {wanted.strip()!r} counted as 96, got {lines}")
    return [f"{name}: {problem}" for problem in problems]


def main(program):
    with ThreadPoolExecutor(AT_ONCE) as pool:
        found = pool.map(lambda row: run_row(program, *row), ROWS)
    return verdict([problem for problems in found for problem in problems])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

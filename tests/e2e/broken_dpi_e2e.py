"""Dots per inch that no screen has, set where a user sets them (QT_FONT_DPI,
the X resource Xft.dpi): the real program in a private Xvfb counts each as 96
and says so in one line, and its window is the usual 256 x 128 with a legal
board and a whole button, read from a screenshot as a person reads it.

usage: broken_dpi_e2e.py [--list | --case NAME] PROGRAM
"""

import os
import tempfile

from harness.board_reading import Client, Layout, Screen, check_button
from harness.cases import run_table
from harness.running_program import RunningProgram, said_lines
from harness.x11_session import Xvfb

BROKEN = ["0", "1", "47", "961", "10000", "2147483647", "1e6", "garbage"]
# (where, value, the dpi the window should be laid out at, what it should say)
ROWS = ([("QT_FONT_DPI", value, 96, f"QT_FONT_DPI={value} ") for value in BROKEN]
        + [("Xft.dpi", value, 96, f"Xft.dpi: {value} ") for value in BROKEN]
        # Settings a screen can have, which are taken and not told.
        + [("QT_FONT_DPI", "120", 120, None), ("Xft.dpi", "120", 120, None)])
# The table: each row a CTest test of its own, broken_dpi_end_to_end.NAME
# (qt_font_dpi_47, xft_dpi_garbage, ...).
CASES = {f"{where.lower().replace('.', '_')}_{value}": (where, value, dpi, wanted)
         for where, value, dpi, wanted in ROWS}


def check_row(program, checks, where, value, dpi, wanted):
    """The program's window and words for one setting."""
    name = f"{where} {value}"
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
                if checks.that(geometry.width <= 1024 and geometry.height <= 768,
                               f"{name}: a {geometry.width} x {geometry.height} window"):
                    last_shot = os.path.join(tempfile.gettempdir(), f"duel-dpi-{where}-{value}-last.png")
                    screen = Screen(x, window, Layout(dpi), 30, last_shot)
                    board = screen.wait("a legal board", lambda rows, board: board.legal)
                    client = Client(screen.rows)
                    checks.none_of(board.problems, f"{name}: ")
                    if checks.that(client.size == screen.layout.client,
                                   f"{name}: client area {client.size}, wanted {screen.layout.client}"):
                        checks.none_of(check_button(client, screen.layout), f"{name}: ")
                    print(f"{name}: {board.outcome} in {client.size[0]} x {client.size[1]}, "
                          f"glyphs {board.tallest} px tall")
                checks.none_of(running.close_problems(15), f"{name}: ")
            except (TimeoutError, RuntimeError) as error:
                checks.fail(f"{name}: {error}")
    lines = said_lines(running.said)
    print(f"{name}: said {lines}")
    if wanted is None:
        checks.that(not lines, f"{name}: said {lines} of a dpi a screen can have")
    else:
        checks.that(len(lines) == 1 and wanted in lines[0] and "counting 96" in lines[0],
                    f"{name}: wanted one line naming {wanted.strip()!r} counted as 96, got {lines}")



if __name__ == "__main__":
    run_table(CASES, lambda name, program, checks: check_row(program, checks, *CASES[name]), __doc__)

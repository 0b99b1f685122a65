"""End to end: the real duel executable in a private Xvfb, looked at through
screenshots, clicked and typed at, then closed like a person closes it.

usage: duel_e2e.py PROGRAM [SCREENSHOT.png]
"""

import subprocess
import sys
import time

from x11_session import Xvfb, save_png

GROUPS, POSITIONS = 4, 5
BUTTON_CENTRE = (2 + 252 // 2, 112 + 16 // 2)


def marker_origin(upper, g, p):
    return 64 * g + 8 * p + 8, 16 * abs(p - 2) + (8 if upper else 64)


def hue(pixel):
    r, g, b = pixel
    if max(pixel) - min(pixel) < 80:
        return None
    return {r: "r", g: "g", b: "b"}[max(pixel)]


def read_marker(rows, left, top):
    """(colour letter, glyph) of the marker whose label starts at left, top."""
    inked = [(x, y, hue(rows[y][x]))
             for y in range(top, top + 14) for x in range(left, left + 8)
             if hue(rows[y][x]) is not None]
    if not inked:
        return "?", "?"
    hues = [h for _, _, h in inked]
    colour = max(set(hues), key=hues.count)
    xs = [x for x, _, _ in inked]
    ys = [y for _, y, _ in inked]
    centre = ((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
    glyph = "x" if any((x, y) == centre for x, y, _ in inked) else "o"
    return colour, glyph


def read_board(rows):
    """The outcome seen, as "0123/OLRO", or a description of what is wrong."""
    upper, lower = "", ""
    for g in range(GROUPS):
        cells = [read_marker(rows, *marker_origin(True, g, p)) for p in range(POSITIONS)]
        crossed = [p for p, cell in enumerate(cells) if cell == ("r", "x")]
        plain = [p for p, cell in enumerate(cells) if cell == ("b", "o")]
        upper += str(crossed[0]) if len(crossed) == 1 and len(plain) == 4 and crossed[0] < 4 else "?"
        cells = [read_marker(rows, *marker_origin(False, g, p)) for p in range(POSITIONS)]
        if any(glyph != "o" for _, glyph in cells):
            lower += "?"
            continue
        red = "".join("R" if colour == "r" else "g" if colour == "g" else "?" for colour, _ in cells)
        lower += {"RgggR": "O", "RRggg": "L", "gggRR": "R"}.get(red, "?")
    return upper + "/" + lower


def wait_for_new_board(x, window, before, timeout=2.0):
    """The window's rows once they differ from before and hold still."""
    deadline = time.monotonic() + timeout
    previous = before
    while True:
        time.sleep(0.03)
        rows = x.screenshot(window)[2]
        if (rows != before and rows == previous) or time.monotonic() > deadline:
            return rows
        previous = rows


def main(program, screenshot_path=None):
    failures = []
    with Xvfb() as x:
        process = subprocess.Popen([program], env=x.environment())
        try:
            window = x.find_window("Duel", process=process)
            width, height, rows = x.screenshot(window)
            if (width, height) != (256, 128):
                failures.append(f"client area is {width} x {height}, not 256 x 128")
            rows = wait_for_new_board(x, window, None, timeout=1.0)
            if screenshot_path:
                save_png(screenshot_path, width, height, rows)
            boards = [read_board(rows)]
            print("first outcome:", boards[0])

            actions = [("click", lambda: x.click(window, *BUTTON_CENTRE))] * 3 + [
                ("Space", lambda: x.press("space")), ("Return", lambda: x.press("Return")),
                ("click", lambda: x.click(window, *BUTTON_CENTRE))]
            changes = 0
            for name, act in actions:
                act()
                new_rows = wait_for_new_board(x, window, rows)
                changes += new_rows != rows
                rows = new_rows
                boards.append(read_board(rows))
                print(f"after {name}:", boards[-1])
            for board in boards:
                if "?" in board:
                    failures.append(f"an illegal board on screen: {board}")
            if changes < len(actions) - 1:
                failures.append(f"only {changes} of {len(actions)} presses changed the board")

            x.close(window)
            code = process.wait(timeout=10)
            if code != 0:
                failures.append(f"exit code {code} after closing the window")
        finally:
            if process.poll() is None:
                process.kill()
                failures.append("the program did not end when its window was closed")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{1 if not failures else 0} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

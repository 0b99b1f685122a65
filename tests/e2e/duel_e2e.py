"""End to end: the real duel program in a private Xvfb, looked at through
screenshots, clicked and typed at, then closed like a person closes it.

usage: duel_e2e.py [--wine] [--dpi N] PROGRAM [SCREENSHOT.png]

--wine runs a Windows PROGRAM under Wine (WINEPREFIX must be ready);
--dpi N makes the screen N dots per inch: Xft.dpi for Qt, LogPixels for Wine.
"""

import argparse
import math
import subprocess
import sys
import time

from x11_session import Xvfb, save_png
from verdict import verdict

GROUPS, POSITIONS = 4, 5
CLIENT_SIZE = (256, 128)
BUTTON = (2, 112, 252, 16)


def marker_origin(upper, g, p):
    return 64 * g + 8 * p + 8, 16 * abs(p - 2) + (8 if upper else 64)


def hue(pixel):
    if max(pixel) - min(pixel) < 80:
        return None
    r, g, b = pixel
    return {r: "r", g: "g", b: "b"}[max(pixel)]


class Client:
    """The window's client area inside a screenshot of the whole window: the
    region of the background colour, whatever frame a window manager or Wine
    draws around it."""

    def __init__(self, rows):
        height, width = len(rows), len(rows[0])
        background = rows[height // 2][width // 2]
        middle = rows[height // 2]
        self.left = next(x for x in range(width) if middle[x] == background)
        right = next(x for x in reversed(range(width)) if middle[x] == background)
        column = self.left + 1
        self.top = next(y for y in range(height) if rows[y][column] == background)
        bottom = next(y for y in reversed(range(height)) if rows[y][column] == background)
        self.size = (right - self.left + 1, bottom - self.top + 1)
        self.rows = rows

    def pixel(self, x, y):
        return self.rows[self.top + y][self.left + x]


def read_marker(client, left, top, dpi):
    """(colour letter, glyph, ink height) of the marker whose label is at left, top."""
    width = math.ceil(8 * dpi / 96)
    height = min(16, math.ceil(14 * dpi / 96))
    inked = [(x, y, hue(client.pixel(x, y)))
             for y in range(top, top + height) for x in range(left, left + width)
             if hue(client.pixel(x, y)) is not None]
    if not inked:
        return "?", "?", 0
    hues = [h for _, _, h in inked]
    colour = max(set(hues), key=hues.count)
    xs = [x for x, _, _ in inked]
    ys = [y for _, y, _ in inked]
    centre = ((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
    glyph = "x" if any((x, y) == centre for x, y, _ in inked) else "o"
    return colour, glyph, max(ys) - min(ys) + 1


def read_board(client, dpi):
    """The outcome seen, as "0123/OLRO" with '?' for an illegal group, and the
    tallest glyph's ink height."""
    upper, lower, tallest = "", "", 0
    for g in range(GROUPS):
        cells = [read_marker(client, *marker_origin(True, g, p), dpi) for p in range(POSITIONS)]
        tallest = max([tallest] + [h for _, _, h in cells])
        crossed = [p for p, (c, glyph, _) in enumerate(cells) if (c, glyph) == ("r", "x")]
        plain = [p for p, (c, glyph, _) in enumerate(cells) if (c, glyph) == ("b", "o")]
        upper += str(crossed[0]) if len(crossed) == 1 and len(plain) == 4 and crossed[0] < 4 else "?"
        cells = [read_marker(client, *marker_origin(False, g, p), dpi) for p in range(POSITIONS)]
        if any(glyph != "o" for _, glyph, _ in cells):
            lower += "?"
            continue
        red = "".join("R" if c == "r" else "g" if c == "g" else "?" for c, _, _ in cells)
        lower += {"RgggR": "O", "RRggg": "L", "gggRR": "R"}.get(red, "?")
    return upper + "/" + lower, tallest


def wait_for_new_rows(x, window, before, timeout=3.0):
    """The window's rows once they differ from before and hold still."""
    deadline = time.monotonic() + timeout
    previous = before
    while True:
        time.sleep(0.03)
        rows = x.screenshot(window)[2]
        if (rows != before and rows == previous) or time.monotonic() > deadline:
            return rows
        previous = rows


def set_wine_dpi(dpi):
    key = r"HKCU\Control Panel\Desktop"
    if dpi == 96:
        command = ["wine", "reg", "delete", key, "/v", "LogPixels", "/f"]
    else:
        command = ["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"]
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def run(args):
    failures = []
    command = ["wine", args.program] if args.wine else [args.program]
    if args.wine:
        set_wine_dpi(args.dpi)
    with Xvfb(dpi=args.dpi) as x:
        if not args.wine:
            x.set_resource("Xft.dpi", args.dpi)
        process = subprocess.Popen(command, env=x.environment(), stdout=subprocess.DEVNULL)
        try:
            window = x.find_window("Duel", timeout=30, process=process)
            client = Client(wait_for_new_rows(x, window, None))
            if client.size != CLIENT_SIZE:
                failures.append(f"client area is {client.size[0]} x {client.size[1]}, not 256 x 128")
            if args.screenshot:
                save_png(args.screenshot, *x.screenshot(window))
            board, tallest = read_board(client, args.dpi)
            boards = [board]
            print(f"first outcome: {board}; tallest glyph {tallest} px at {args.dpi} dpi")
            if args.min_glyph and tallest < args.min_glyph:
                failures.append(f"glyphs {tallest} px tall, expected at least {args.min_glyph} at {args.dpi} dpi")

            button = (client.left + BUTTON[0] + BUTTON[2] // 2, client.top + BUTTON[1] + BUTTON[3] // 2)
            actions = [("click", lambda: x.click(window, *button))] * 3 + [
                ("Space", lambda: x.press("space")), ("Return", lambda: x.press("Return")),
                ("click", lambda: x.click(window, *button))]
            rows, changes = client.rows, 0
            for name, act in actions:
                act()
                new_rows = wait_for_new_rows(x, window, rows)
                changes += new_rows != rows
                rows = new_rows
                boards.append(read_board(Client(rows), args.dpi)[0])
                print(f"after {name}: {boards[-1]}")
            failures += [f"an illegal board on screen: {b}" for b in boards if "?" in b]
            # Two outcomes in a row can match by chance (about 1 in 20,000).
            if changes < len(actions) - 1:
                failures.append(f"only {changes} of {len(actions)} presses changed the board")

            x.close(window)
            code = process.wait(timeout=15)
            if code != 0:
                failures.append(f"exit code {code} after closing the window")
        finally:
            if process.poll() is None:
                process.kill()
                failures.append("the program did not end when its window was closed")
            if args.wine and args.dpi != 96:
                set_wine_dpi(96)
    return verdict(failures)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--min-glyph", type=int, default=0, help="least ink height of a glyph, in pixels")
    parser.add_argument("program")
    parser.add_argument("screenshot", nargs="?")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

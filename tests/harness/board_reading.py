"""The Duel window read from screenshots as a person reads it: where the
board, its markers and the button should be at a dpi, the board's outcome
and what is wrong with its markers, and waiting for the screen to show a
board.

Below 144 dpi places and sizes are plain pixels and the font is 8 points;
from 144 dpi on everything grows by dpi / 96.
"""

import math
import time

from .x11_session import save_png

GROUPS, POSITIONS = 4, 5
CLIENT_SIZE = (256, 128)
BUTTON = (2, 112, 252, 16)
# The named colours of the markers, as the screen should show them.
NAMED_COLOURS = {"b": (0, 0, 255), "g": (0, 128, 0), "r": (255, 0, 0)}


def marker_origin(upper, g, p):
    return 64 * g + 8 * p + 8, 16 * abs(p - 2) + (8 if upper else 64)


def scaled(pixels, factor):
    return math.floor(pixels * factor + 0.5)


class Layout:
    """Where everything should be on a screen of dpi dots per inch."""

    def __init__(self, dpi):
        self.dpi = dpi
        self.factor = 1.0 if dpi < 144 else dpi / 96
        self.font = scaled(11, dpi / 96)
        self.client = tuple(scaled(v, self.factor) for v in CLIENT_SIZE)
        self.button = tuple(scaled(v, self.factor) for v in BUTTON)

    def marker_box(self, upper, g, p):
        """The rectangle (left, top, width, height) that a marker's ink stays in:
        its label's place, as wide and high as one glyph of the font."""
        left, top = marker_origin(upper, g, p)
        width = max(scaled(8, self.factor), math.ceil(0.75 * self.font))
        height = min(scaled(16, self.factor), math.ceil(1.25 * self.font))
        return scaled(left, self.factor), scaled(top, self.factor), width, height


def blends_into(pixel, background, colour, slack=2):
    """Whether pixel is a blend of background into colour, as a glyph's
    smoothed edge is: each channel between the background's and the colour's
    (within slack of rounding). Subpixel smoothing, which Wine uses for the
    larger fonts, weighs each channel on its own, so the channels need not
    share one weight; a lighter pixel than both, such as an opaque label's
    white, is no blend."""
    return all(min(b, c) - slack <= p <= max(b, c) + slack for p, b, c in zip(pixel, background, colour))


def foreign_pixels(client, area):
    """The pixels of the client's rectangle area that are neither its
    background nor a named colour nor a blend of the background into one of
    them: an opaque label's box, a wrong colour, a stray frame."""
    left, top, width, height = area
    seen = {}
    for y in range(top, top + height):
        for x in range(left, left + width):
            pixel = client.pixel(x, y)
            if pixel not in seen:
                seen[pixel] = not any(blends_into(pixel, client.background, colour)
                                      for colour in NAMED_COLOURS.values())
            if seen[pixel]:
                yield (x, y), pixel


def dotted_rows(client, box, least=16):
    """The rows of box (left, top, width, height) that hold a dotted line: at
    least `least` dark pixels each with a light one beside it and a dark one
    two further on, as a focus rectangle is drawn."""
    left, top, width, height = box
    rows = []
    for y in range(top, top + height):
        dark = [sum(client.pixel(x, y)) < 3 * 128 for x in range(left, left + width)]
        dots = sum(1 for x in range(width - 2) if dark[x] and not dark[x + 1] and dark[x + 2])
        if dots >= least:
            rows.append(y)
    return rows


def hue(pixel):
    if max(pixel) - min(pixel) < 80:
        return None
    r, g, b = pixel
    return {r: "r", g: "g", b: "b"}[max(pixel)]


def is_caption_ink(pixel):
    """Dark and grey: the button's text, not its frame or face."""
    return sum(pixel) < 3 * 128 and max(pixel) - min(pixel) < 60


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
        self.background = background
        self.rows = rows

    def pixel(self, x, y):
        return self.rows[self.top + y][self.left + x]


def ink_components(client, box, is_ink):
    """Connected (8-neighbour) regions of the pixels that is_ink takes in the
    client's rectangle box (left, top, width, height), each a list of (x, y)."""
    left, top, width, height = box
    inked = {(x, y) for y in range(top, top + height) for x in range(left, left + width)
             if is_ink(client.pixel(x, y))}
    components = []
    while inked:
        stack = [inked.pop()]
        component = []
        while stack:
            x, y = stack.pop()
            component.append((x, y))
            for near in ((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if near in inked:
                    inked.remove(near)
                    stack.append(near)
        components.append(component)
    return components


def inside(points, box):
    left, top, width, height = box
    return all(left <= x < left + width and top <= y < top + height for x, y in points)


class Marker:
    """One marker as seen: colour letter, glyph, ink size and the most
    saturated pixel's colour; '?' where there is no ink."""

    def __init__(self, client, points):
        self.colour, self.glyph, self.size, self.strongest = "?", "?", (0, 0), None
        if not points:
            return
        hues = [hue(client.pixel(x, y)) for x, y in points]
        self.colour = max(set(hues), key=hues.count)
        xs = [x for x, _ in points]
        ys = [y for _, y in points]
        centre = ((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
        self.glyph = "x" if centre in set(points) else "o"
        self.size = (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
        pixels = [client.pixel(x, y) for x, y in points]
        self.strongest = max(pixels, key=lambda p: max(p) - min(p))


class Board:
    """The board read from a client area at a layout: the outcome as
    "0123/OLRO" with '?' for an illegal group, and what is wrong with the
    markers' places, sizes and colours."""

    def __init__(self, client, layout):
        self.problems = []
        boxes = {(upper, g, p): layout.marker_box(upper, g, p)
                 for upper in (True, False) for g in range(GROUPS) for p in range(POSITIONS)}
        points = {key: [] for key in boxes}
        self.client_size = client.size
        area = (min(layout.client[0], client.size[0]), min(layout.button[1], client.size[1]))
        for component in ink_components(client, (0, 0) + area, lambda pixel: hue(pixel) is not None):
            owner = next((key for key, box in boxes.items() if inside(component, box)), None)
            if owner is None:
                xs = [x for x, _ in component]
                ys = [y for _, y in component]
                self.problems.append(f"ink at {min(xs)},{min(ys)}-{max(xs)},{max(ys)} "
                                     "is in no one marker's place (labels touching or misplaced)")
                continue
            points[owner] += component
        self.markers = {key: Marker(client, found) for key, found in points.items()}
        self.outcome = self._read_upper() + "/" + self._read_lower()
        self._check_markers(layout)

    def _read_upper(self):
        seen = ""
        for g in range(GROUPS):
            cells = [self.markers[(True, g, p)] for p in range(POSITIONS)]
            crossed = [p for p, m in enumerate(cells) if (m.colour, m.glyph) == ("r", "x")]
            plain = [p for p, m in enumerate(cells) if (m.colour, m.glyph) == ("b", "o")]
            legal = len(crossed) == 1 and len(plain) == 4 and crossed[0] < 4
            seen += str(crossed[0]) if legal else "?"
        return seen

    def _read_lower(self):
        seen = ""
        for g in range(GROUPS):
            cells = [self.markers[(False, g, p)] for p in range(POSITIONS)]
            if any(m.glyph != "o" for m in cells):
                seen += "?"
                continue
            red = "".join("R" if m.colour == "r" else "g" if m.colour == "g" else "?" for m in cells)
            seen += {"RgggR": "O", "RRggg": "L", "gggRR": "R"}.get(red, "?")
        return seen

    def _check_markers(self, layout):
        low, high = math.floor(0.3 * layout.font), math.ceil(0.75 * layout.font)
        for (upper, g, p), marker in self.markers.items():
            name = f"{'upper' if upper else 'lower'} marker {g},{p}"
            if marker.glyph == "?":
                continue  # the outcome already reads '?'
            if not all(low <= side <= high for side in marker.size):
                self.problems.append(f"{name}: ink {marker.size[0]} x {marker.size[1]} px, "
                                     f"wanted {low} to {high} for a {layout.font} px font")
            wanted = NAMED_COLOURS[marker.colour]
            if max(abs(a - b) for a, b in zip(marker.strongest, wanted)) > 48:
                self.problems.append(f"{name}: strongest pixel {marker.strongest}, "
                                     f"not the named colour {wanted}")

    @property
    def legal(self):
        return "?" not in self.outcome

    @property
    def tallest(self):
        return max(m.size[1] for m in self.markers.values())


def check_button(client, layout, frame=None):
    """What is wrong with the button's place and size and its caption's ink,
    which must stay inside the button's frame of frame pixels (by default one
    pixel at the layout's scale)."""
    problems = []
    left, top, width, height = layout.button
    client_width, client_height = layout.client
    drawn = [(x, y) for y in range(max(0, top - 2), client_height) for x in range(client_width)
             if client.pixel(x, y) != client.background]
    if not drawn:
        return ["no button drawn"]
    xs = [x for x, _ in drawn]
    ys = [y for _, y in drawn]
    seen = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
    if any(abs(a - b) > 1 for a, b in zip(seen, layout.button)):
        problems.append(f"button drawn at {seen}, wanted {layout.button}")
    ink = [point for component in ink_components(client, layout.button, is_caption_ink)
           if is_stroke(component) for point in component]
    if not ink:
        return problems + ["the button has no caption"]
    xs = [x for x, _ in ink]
    ys = [y for _, y in ink]
    inset = scaled(1, layout.factor) if frame is None else frame
    face = (left + inset, top + inset, width - 2 * inset, height - 2 * inset)
    if not inside(ink, face):
        problems.append(f"caption ink {min(xs)},{min(ys)}-{max(xs)},{max(ys)} "
                        f"leaves the button's face {face}: cut")
    ink_height = max(ys) - min(ys) + 1
    if ink_height < 0.75 * layout.font:
        problems.append(f"caption ink only {ink_height} px high for a {layout.font} px font: cut")
    return problems


def is_stroke(component):
    """Whether some two of the points are side by side: a glyph's stroke, not
    the dots of a dotted focus rectangle, which meet only at corners."""
    points = set(component)
    return any((x + 1, y) in points or (x, y + 1) in points for x, y in points)


class Screen:
    """Screenshots of the program's window, waited on as a person waits."""

    def __init__(self, x, window, layout, timeout, last_shot):
        self.x, self.window, self.layout = x, window, layout
        self.timeout, self.last_shot = timeout, last_shot
        self.rows = None

    def wait(self, what, ready, timeout=None):
        """The first rows for which ready(rows, board) holds and that the next
        screenshot confirms; on timeout the last screenshot is saved."""
        timeout = self.timeout if timeout is None else timeout
        deadline = time.monotonic() + timeout
        previous = None
        while True:
            width, height, rows = self.x.screenshot(self.window)
            board = self.read(rows)
            if board is not None and rows == previous and ready(rows, board):
                self.rows = rows
                return board
            if time.monotonic() > deadline:
                save_png(self.last_shot, width, height, rows)
                seen = "no client area" if board is None else \
                    f"{board.outcome} in a {board.client_size[0]} x {board.client_size[1]} client area"
                raise TimeoutError(f"{what}: not seen within {timeout:g} s (last read {seen}); "
                                   f"last screenshot in {self.last_shot}")
            previous = rows
            time.sleep(0.03)

    def read(self, rows):
        try:
            return Board(Client(rows), self.layout)
        except (StopIteration, IndexError):  # no client area to be seen yet
            return None

    @property
    def press_wait(self):
        """How long a press may take to show: a quarter of a person's patience,
        so that a press made twice is still told within it."""
        return self.timeout / 4

    def board_pixels(self, rows):
        """The rows of the board area alone: a focus rectangle that comes or
        goes on the button is no new board."""
        client = Client(rows)
        width = min(self.layout.client[0], client.size[0])
        height = min(self.layout.button[1], client.size[1])
        return [rows[client.top + y][client.left:client.left + width] for y in range(height)]

    def changed(self, what, timeout=None):
        """The board once it differs from the last one seen and reads legal."""
        before = self.board_pixels(self.rows)
        return self.wait(what, lambda rows, board: board.legal and self.board_pixels(rows) != before, timeout)

    def rolled(self, what, act):
        """The board that act, a press or a click, rolls. Two outcomes in a row
        match by chance about once in 20,000: act is then done once more, and a
        TimeoutError on the second means that act reached no button."""
        act()
        try:
            return self.changed(f"a new board after {what}", self.press_wait)
        except TimeoutError as error:
            print(f"after {what}: {error}; done again")
            act()
            return self.changed(f"a new board after {what} done again", self.press_wait)

"""A window's icons as X carries them (_NET_WM_ICON, the WM_HINTS pixmap)
and the program's own, from its PNGs, to compare them with."""

import os
import struct
import zlib

from Xlib import X, Xutil
from Xlib.error import XError

ICONS = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "icons")


class IconImage:
    """One icon image: its size and its pixels as (a, r, g, b) rows."""

    def __init__(self, width, height, pixels):
        self.size = (width, height)
        self.pixels = pixels

    def differs_from(self, other, opaque_only=False):
        """The mean difference of colour over the pixels either image shows
        (alpha over half), in 0..255 a channel; 255 where the sizes differ.
        opaque_only compares the colours alone where other is opaque, for a
        pixmap whose mask holds no partial alpha."""
        if self.size != other.size:
            return 255
        total = counted = 0
        for mine, theirs in zip(self.pixels, other.pixels):
            if opaque_only and theirs[0] == 255:
                total += sum(abs(a - b) for a, b in zip(mine[1:], theirs[1:])) / 3
                counted += 1
            elif not opaque_only and max(mine[0], theirs[0]) > 127:
                total += sum(abs(a - b) for a, b in zip(mine, theirs)) / 4
                counted += 1
        return total / max(counted, 1)


def net_wm_icons(values):
    """The images of a _NET_WM_ICON property's values: width, height and
    width * height ARGB pixels, again and again."""
    images = []
    at = 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        pixels = [((v >> 24) & 255, (v >> 16) & 255, (v >> 8) & 255, v & 255)
                  for v in values[at + 2:at + 2 + width * height]]
        images.append(IconImage(width, height, pixels))
        at += 2 + width * height
    return images


def program_icon_sizes():
    return {int(name[len("duel-"):-len(".png")]) for name in os.listdir(ICONS)}


def program_icon(size):
    """The program's own icon image of size x size pixels, from its PNG."""
    return read_png(os.path.join(ICONS, f"duel-{size}.png"))


def read_png(path):
    """An 8-bit RGBA or RGB, non-interlaced PNG, as rsvg-convert writes it."""
    with open(path, "rb") as image:
        data = image.read()
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: not an 8-bit RGB(A) non-interlaced PNG")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    pixels = []
    for row in range(height):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        unfilter(kind, line, previous, channels)
        for x in range(width):
            rgba = line[x * channels:(x + 1) * channels]
            pixels.append((rgba[3] if channels == 4 else 255, rgba[0], rgba[1], rgba[2]))
        previous = line
    return IconImage(width, height, pixels)


def unfilter(kind, line, previous, step):
    for i in range(len(line)):
        left = line[i - step] if i >= step else 0
        up = previous[i]
        corner = previous[i - step] if i >= step else 0
        if kind == 1:
            line[i] = (line[i] + left) & 255
        elif kind == 2:
            line[i] = (line[i] + up) & 255
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 255
        elif kind == 4:
            guess = left + up - corner
            nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                          (abs(guess - corner), 2, corner))[2]
            line[i] = (line[i] + nearest) & 255


def icon_pixmap_image(display, values):
    """The icon pixmap of WM_HINTS values as an IconImage, its mask as the
    alpha; None where the hints carry no pixmap, the reason where it is gone
    (a program frees the pixmap it replaced)."""
    if len(values) < 4 or not values[0] & Xutil.IconPixmapHint:
        return None
    pixmap = display.create_resource_object("pixmap", values[3])
    try:
        geometry = pixmap.get_geometry()
    except XError as error:
        return f"the pixmap is gone ({type(error).__name__}): replaced since"
    width, height = geometry.width, geometry.height
    data = pixmap.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
    shown = [True] * (width * height)
    if values[0] & Xutil.IconMaskHint and len(values) > 7:
        mask = display.create_resource_object("pixmap", values[7])
        bits = mask.get_image(0, 0, width, height, X.XYPixmap, 1).data
        stride = len(bits) // height
        lsb_first = display.display.info.bitmap_format_bit_order == X.LSBFirst
        shown = [bool(bits[row * stride + column // 8] >> (column % 8 if lsb_first else 7 - column % 8) & 1)
                 for row in range(height) for column in range(width)]
    pixels = [(255 if shown[i] else 0, data[4 * i + 2], data[4 * i + 1], data[4 * i])
              for i in range(width * height)]
    return IconImage(width, height, pixels)

"""A real window manager, Openbox as Debian ships it, on a private X server,
and what it shows of a program's window: the icon and name the window had
when it was first mapped, the frame with its title bar, and the focus handed
back through the window manager's own protocol."""

import os
import struct
import subprocess
import threading
import time
import zlib

from Xlib import X, Xatom, Xutil, display as xdisplay, protocol
from Xlib.error import XError
from Xlib.ext import record

ICONS = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "icons")


class Openbox:
    """Openbox managing the Xvfb x until the block ends, with its own
    configuration as installed and no session around it."""

    def __init__(self, x, timeout=30.0):
        self.x, self.timeout = x, timeout

    def __enter__(self):
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=self.x.environment(),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + self.timeout
        while self.name() != "Openbox":
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"Openbox did not take the display within {self.timeout} s")
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)

    def name(self):
        """The name of the window manager that says it manages the screen."""
        display = self.x.display
        check = property_values(display, display.screen().root, "_NET_SUPPORTING_WM_CHECK", Xatom.WINDOW)
        if not check:
            return None
        name = display.create_resource_object("window", check[0]).get_full_property(
            display.intern_atom("_NET_WM_NAME"), display.intern_atom("UTF8_STRING"))
        return name.value.decode() if name else None

    def activate(self, window):
        """Asks the window manager to make window active, as a pager or task
        bar does with _NET_ACTIVE_WINDOW; it hands the focus on as it does to
        any window (WM_TAKE_FOCUS, or the input focus set)."""
        display = self.x.display
        root = display.screen().root
        event = protocol.event.ClientMessage(
            window=window, client_type=display.intern_atom("_NET_ACTIVE_WINDOW"),
            data=(32, [2, X.CurrentTime, 0, 0, 0]))
        root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        display.sync()

    def find_client(self, title, timeout, process=None):
        """The window titled title among those the window manager manages
        (_NET_CLIENT_LIST), mapped or minimised."""
        display = self.x.display
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if process is not None and process.poll() is not None:
                raise RuntimeError(f"the program ended with {process.returncode} before its window was managed")
            for client in property_values(display, display.screen().root, "_NET_CLIENT_LIST", Xatom.WINDOW):
                window = display.create_resource_object("window", client)
                try:
                    if window.get_wm_name() == title:
                        return window
                except XError:  # the window went away while we looked
                    continue
            time.sleep(0.02)
        raise TimeoutError(f"Openbox managed no window titled {title!r} within {timeout} s")

    def state_of(self, window):
        """(how the window manager shows the window: normal, maximised or
        minimised; whether it is the active window)."""
        display = self.x.display
        states = {display.get_atom_name(atom) for atom in property_values(display, window, "_NET_WM_STATE", Xatom.ATOM)}
        if "_NET_WM_STATE_HIDDEN" in states:
            looks = "minimised"
        elif {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= states:
            looks = "maximised"
        else:
            looks = "normal"
        return looks, self.active_window() == window.id

    def active_window(self):
        display = self.x.display
        active = property_values(display, display.screen().root, "_NET_ACTIVE_WINDOW", Xatom.WINDOW)
        return active[0] if active else None


def property_values(display, window, name, kind=X.AnyPropertyType):
    found = window.get_full_property(display.intern_atom(name), kind)
    return list(found.value) if found else []


def frame_of(display, window):
    """The window manager's frame around a client window: its ancestor that
    is a child of the root."""
    root = display.screen().root.id
    while True:
        parent = window.query_tree().parent
        if parent.id == root:
            return window
        window = parent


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


class FirstMap:
    """What each window carried when its program asked for it to be mapped,
    from the program's own requests as the X server took them, in order
    (the RECORD extension): with a window manager the map itself comes only
    once the manager has read the window, and a program's late change can
    land before that, after the manager took the first."""

    WATCHED = {"_NET_WM_ICON", "WM_HINTS"}
    MAP_WINDOW, CHANGE_PROPERTY = 8, 18
    REPLACE, APPEND = 0, 2

    def __init__(self, x):
        self.x = x
        self.atoms = {x.display.intern_atom(name): name for name in self.WATCHED}
        self.current = {}  # window id -> {property name: values}
        self.mapped = {}  # window id -> {property name: values} at its first map request
        self.changes_after_map = {}  # window id -> [property name, ...]
        self.lock = threading.Lock()
        self.recording = xdisplay.Display(x.name)
        requests = {"core_requests": (0, 0), "core_replies": (0, 0), "ext_requests": (0, 0, 0, 0),
                    "ext_replies": (0, 0, 0, 0), "delivered_events": (0, 0), "device_events": (0, 0),
                    "errors": (0, 0), "client_started": False, "client_died": False}
        ranges = [dict(requests, core_requests=(code, code)) for code in (self.MAP_WINDOW, self.CHANGE_PROPERTY)]
        self.context = x.display.record_create_context(0, [record.AllClients], ranges)
        x.display.sync()
        self.marker = x.display.intern_atom("_DUEL_TEST_RECORDING")
        self.thread = threading.Thread(target=self.recording.record_enable_context,
                                       args=(self.context, self.take), daemon=True)

    def __enter__(self):
        self.thread.start()
        # Recording has begun once one of our own requests is seen.
        root = self.x.display.screen().root
        deadline = time.monotonic() + 10
        while "_DUEL_TEST_RECORDING" not in self.current.get(root.id, {}):
            if time.monotonic() > deadline:
                raise RuntimeError("the X server's RECORD extension recorded nothing")
            root.change_property(self.marker, Xatom.CARDINAL, 32, [1])
            self.x.display.sync()
            time.sleep(0.02)
        return self

    def __exit__(self, *exc):
        self.x.display.record_disable_context(self.context)
        self.x.display.sync()
        self.thread.join(timeout=10)
        self.x.display.record_free_context(self.context)
        self.recording.close()

    def take(self, reply):
        if reply.category != record.FromClient or reply.client_swapped:
            return
        data = reply.data
        while len(data) >= 4:
            code, mode, length = struct.unpack_from("<BBH", data)
            size, body = (4 * length, 4) if length else (4 * struct.unpack_from("<I", data, 4)[0], 8)
            self.request(code, mode, data[body:size])
            data = data[max(size, 4):]

    def request(self, code, mode, body):
        window = struct.unpack_from("<I", body)[0]
        with self.lock:
            if code == self.MAP_WINDOW:
                self.mapped.setdefault(window, dict(self.current.get(window, {})))
                return
            prop, _, bits, count = struct.unpack_from("<IIB3xI", body, 4)
            name = self.atoms.get(prop, "_DUEL_TEST_RECORDING" if prop == self.marker else None)
            if name is None or bits != 32:
                return
            values = list(struct.unpack_from(f"<{count}I", body, 20))
            held = self.current.setdefault(window, {})
            before = held.get(name, [])
            held[name] = before + values if mode == self.APPEND else values
            if window in self.mapped and icon_of(name, before) != icon_of(name, held[name]):
                self.changes_after_map.setdefault(window, []).append(name)

    def at_map(self, window):
        """{property: values} as they stood when window was asked to be mapped."""
        with self.lock:
            return dict(self.mapped.get(window.id, {}))

    def changed_after_map(self, window):
        with self.lock:
            return list(self.changes_after_map.get(window.id, []))


def icon_of(name, values):
    """The part of a property's values that is the icon: all of
    _NET_WM_ICON; of WM_HINTS the icon pixmap and mask, where its flags name
    them (its input and state hints change with the focus)."""
    if name != "WM_HINTS":
        return values
    if len(values) < 8:
        return None
    flags = values[0]
    return (values[3] if flags & Xutil.IconPixmapHint else None, values[7] if flags & Xutil.IconMaskHint else None)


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

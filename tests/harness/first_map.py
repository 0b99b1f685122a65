"""What a window carried at the moment its program asked for it to be
mapped, read from the requests the X server took."""

import struct
import threading
import time

from Xlib import Xatom, Xutil, display as xdisplay
from Xlib.ext import record


class FirstMap:
    """What each window carried when its program asked for it to be mapped,
    from the programs' own requests in the order the X server took them (the
    RECORD extension). Under a window manager the MapNotify comes only once
    the manager has read and framed the window, and a change the program
    made after asking can land before it: too late for the first frame."""

    WATCHED = {"_NET_WM_ICON", "WM_HINTS"}
    # A property of the root that the recorder sets itself, to see that the
    # recording has begun.
    MARKER = "_DUEL_TEST_RECORDING"
    MAP_WINDOW, CHANGE_PROPERTY = 8, 18
    PREPEND, APPEND = 1, 2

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
        ranges = [dict(requests, core_requests=(code, code))
                  for code in (self.MAP_WINDOW, self.CHANGE_PROPERTY)]
        self.context = x.display.record_create_context(0, [record.AllClients], ranges)
        x.display.sync()
        self.marker = x.display.intern_atom(self.MARKER)
        self.thread = threading.Thread(target=self.recording.record_enable_context,
                                       args=(self.context, self.take), daemon=True)

    def __enter__(self):
        self.thread.start()
        root = self.x.display.screen().root
        deadline = time.monotonic() + 10
        while self.MARKER not in self.current.get(root.id, {}):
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
            name = self.atoms.get(prop, self.MARKER if prop == self.marker else None)
            if name is None or bits != 32:
                return
            values = list(struct.unpack_from(f"<{count}I", body, 20))
            held = self.current.setdefault(window, {})
            before = held.get(name, [])
            held[name] = {self.PREPEND: values + before, self.APPEND: before + values}.get(mode, values)
            if window in self.mapped and icon_of(name, before) != icon_of(name, held[name]):
                self.changes_after_map.setdefault(window, []).append(name)

    def at_map(self, window):
        """{property: values} as they stood when window was asked to be mapped."""
        with self.lock:
            return dict(self.mapped.get(window.id, {}))

    def changed_after_map(self, window):
        """The icon properties changed since window was asked to be mapped,
        once for each change."""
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

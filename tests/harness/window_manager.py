"""A real window manager, Openbox as Debian ships it, on a private X server:
a program's window as Openbox frames it and shows its state, and the focus
handed back through the window manager's own protocol."""

import subprocess
import time

from Xlib import XK, X, Xatom, protocol
from Xlib.error import XError
from Xlib.ext import xtest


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

    def switch_by_keyboard(self):
        """Alt+Tab, as a person presses it: Openbox's stock binding for the
        next window in focus order, the one active before; the switch is made
        as Alt is let go."""
        display = self.x.display
        alt, tab = (display.keysym_to_keycode(XK.string_to_keysym(name)) for name in ("Alt_L", "Tab"))
        xtest.fake_input(display, X.KeyPress, alt)
        display.sync()
        time.sleep(0.05)
        xtest.fake_input(display, X.KeyPress, tab)
        xtest.fake_input(display, X.KeyRelease, tab)
        display.sync()
        time.sleep(0.1)
        xtest.fake_input(display, X.KeyRelease, alt)
        display.sync()

    def wait_until_active(self, window, timeout=10.0):
        """Waits until Openbox names window in _NET_ACTIVE_WINDOW."""
        deadline = time.monotonic() + timeout
        while self.active_window() != window.id:
            if time.monotonic() > deadline:
                raise TimeoutError(f"Openbox did not make the window {window.id:#x} active within {timeout} s")
            time.sleep(0.02)

    def move_clear_of(self, window, other):
        """Moves window where no part of the other window lies, as a person
        drags it aside, and waits until Openbox has put it there."""
        x = self.x
        left, top = x.origin(other)
        geometry = other.get_geometry()
        wanted = (left + geometry.width + 40, top + geometry.height + 40)
        window.configure(x=wanted[0], y=wanted[1])
        x.display.sync()
        deadline = time.monotonic() + 10.0
        while any(at < want for at, want in zip(x.origin(window), wanted)):
            if time.monotonic() > deadline:
                raise TimeoutError(f"Openbox did not move the window {window.id:#x} to {wanted} within 10 s")
            time.sleep(0.02)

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

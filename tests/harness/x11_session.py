"""A private X server and a program's window in it, used as a person would:
find the window, look at it, click, press keys, close it.

Also a command: `python3 -m harness.x11_session screenshot PROGRAM OUT.png
[TITLE]` starts PROGRAM in a private Xvfb, saves its window as OUT.png and
closes it.
"""

import os
import struct
import subprocess
import sys
import time
import zlib

from Xlib import X, XK, Xatom, display as xdisplay, protocol
from Xlib.ext import xtest

from .running_program import RunningProgram


class Xvfb:
    """An Xvfb on a free display number, stopped when the block ends."""

    def __init__(self, width=640, height=480, dpi=96):
        self.size = (width, height)
        self.dpi = dpi

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.size[0]}x{self.size[1]}x24", "-dpi", str(self.dpi),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.name = ":" + numbers.readline().strip()
        self.display = xdisplay.Display(self.name)
        return self

    def __exit__(self, *exc):
        try:
            self.display.close()
        except Exception:  # the server is already gone
            pass
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._kill()

    def _kill(self):
        """Ends an Xvfb that outlived its SIGTERM (twice in one loaded CI run,
        never in thousands of runs here), saying how it stood; one that SIGKILL
        does not end within 10 s, held in the kernel, fails the test. The next
        Xvfb on its number takes the lock it left as stale."""
        print(f"Xvfb {self.name} still ran 10 s after SIGTERM ({process_state(self.process.pid)}); "
              "killed", file=sys.stderr)
        self.process.kill()
        self.process.wait(timeout=10)

    def environment(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "WAYLAND"))}
        env.update(DISPLAY=self.name, **extra)
        return env

    def set_resource(self, name, value):
        """Sets one X resource, as xrdb would, for programs started afterwards."""
        root = self.display.screen().root
        root.change_property(self.display.intern_atom("RESOURCE_MANAGER"), Xatom.STRING,
                             8, f"{name}:\t{value}\n".encode())
        self.display.sync()

    def find_window(self, title, timeout=15.0, process=None):
        """The mapped top-level window titled title, polled every 20 ms."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if process is not None and process.poll() is not None:
                raise RuntimeError(f"the program ended with {process.returncode} before its window showed")
            found = self._search(self.display.screen().root, title)
            if found is not None:
                return found
            time.sleep(0.02)
        raise TimeoutError(f"no window titled {title!r} within {timeout} s")

    def _search(self, window, title):
        for child in window.query_tree().children:
            try:
                attributes = child.get_attributes()
                name = child.get_wm_name()
            except Exception:  # the window went away while we looked
                continue
            if attributes.map_state == X.IsViewable and name == title:
                return child
            found = self._search(child, title)
            if found is not None:
                return found
        return None

    def origin(self, window):
        """The window's client area's top-left corner on the screen."""
        root = self.display.screen().root
        moved = window.translate_coords(root, 0, 0)
        return -moved.x, -moved.y

    def screenshot(self, window):
        """(width, height, rows of (r, g, b)) of the window's client area."""
        geometry = window.get_geometry()
        x, y = self.origin(window)
        root = self.display.screen().root
        image = root.get_image(x, y, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        rows = []
        for row in range(geometry.height):
            start = row * geometry.width * 4
            rows.append([(data[i + 2], data[i + 1], data[i])
                         for i in range(start, start + geometry.width * 4, 4)])
        return geometry.width, geometry.height, rows

    def painted(self, window, timeout=30.0):
        """A screenshot of the window once it shows more than one colour and
        holds still; a window is mapped before its first paint lands."""
        deadline = time.monotonic() + timeout
        previous = None
        while True:
            shot = self.screenshot(window)
            colours = {pixel for row in shot[2] for pixel in row}
            if (len(colours) > 1 and shot == previous) or time.monotonic() > deadline:
                return shot
            previous = shot
            time.sleep(0.1)

    def click(self, window, x, y, hold=0.0):
        """A left click at (x, y) in window; hold: seconds the button stays
        down, as a person holds it."""
        left, top = self.origin(window)
        xtest.fake_input(self.display, X.MotionNotify, x=left + x, y=top + y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        if hold:
            self.display.sync()
            time.sleep(hold)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()

    def press(self, keysym_name):
        keycode = self.display.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        xtest.fake_input(self.display, X.KeyPress, keycode)
        xtest.fake_input(self.display, X.KeyRelease, keycode)
        self.display.sync()

    def close(self, window):
        """Asks the window to close, as a window manager's close button does."""
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.display.sync()


def process_state(pid):
    """The state letter and the kernel wait channel of a running process."""
    try:
        with open(f"/proc/{pid}/stat") as stat, open(f"/proc/{pid}/wchan") as wchan:
            return f"state {stat.read().rsplit(')', 1)[1].split()[0]}, waiting in {wchan.read() or 'nothing'}"
    except OSError as error:
        return f"unreadable: {error}"


def save_png(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def screenshot_command(program, out_path, title="Duel"):
    with Xvfb() as x, RunningProgram(x, [program], title=title, stderr=sys.stderr) as running:
        window = running.find_window(15.0)
        save_png(out_path, *x.painted(window))
        code = running.close(10)
    return f"{program} did not end when its window was closed" if code is None else code


if __name__ == "__main__":
    if len(sys.argv) in (4, 5) and sys.argv[1] == "screenshot":
        sys.exit(screenshot_command(*sys.argv[2:]))
    sys.exit(__doc__)

"""The window's time, and the close's, on a desktop that fails: the real
program under a private Xvfb, with no fault, and with each bus fault it
meets (a screen reader flagged where one matters). Prints the median and the
slowest of ROUNDS starts of each case: from the start to the window's first
paint (a window may map long before it paints), and from the close to the
program's end.

usage: broken_desktop_bench.py PROGRAM [ROUNDS]
"""

import contextlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X

from harness.a11y_session import AccessibilityBus, qt_accessible_environment
from harness.session_bus import private_session_bus
from harness.slow_x_link import slow_link
from harness.stalling_bus import refusing_server, silent_server, slow_bus, stopped
from harness.x11_session import Xvfb

# Past this, a start or a close counts as held.
PATIENCE = 10.0
# The same over a link adding 150 ms to each answer of the X server, where a
# plain Qt window takes about 11 s to paint.
SLOW_LINK_PATIENCE = 60.0


def painted(x, window):
    """Whether the window shows more than one colour, from a sample of its
    pixels."""
    geometry = window.get_geometry()
    left, top = x.origin(window)
    data = x.display.screen().root.get_image(left, top, geometry.width, geometry.height,
                                             X.ZPixmap, 0xFFFFFFFF).data
    return len({data[i:i + 3] for i in range(0, len(data) - 3, 4 * 37)}) > 1


def timed_run(program, x, env, before_close=contextlib.nullcontext, patience=PATIENCE):
    """(seconds to the window, seconds from the close to the end); None for a
    step held past patience."""
    started = time.monotonic()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        try:
            window = x.find_window("Duel", timeout=patience, process=process)
        except (TimeoutError, RuntimeError):
            return None, None
        while not painted(x, window):
            if time.monotonic() - started > patience:
                return None, None
            time.sleep(0.01)
        opened = time.monotonic() - started
        with before_close():
            closed = time.monotonic()
            x.close(window)
            try:
                process.wait(timeout=patience)
                ended = time.monotonic() - closed
            except subprocess.TimeoutExpired:
                ended = None
        return opened, ended
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def figure(times):
    held = sum(t is None for t in times)
    done = [t for t in times if t is not None]
    if not done:
        return f"{'held':>17}"
    text = f"{statistics.median(done):6.2f} s (max {max(done):.2f})"
    return text + (f", {held} held" if held else "")


def cases(x, folder, bus):
    """(name, environment, what to do before the close) for each case."""
    plain = {k: v for k, v in x.environment(DBUS_SESSION_BUS_ADDRESS="disabled:").items()
             if k != "AT_SPI_BUS_ADDRESS"}
    reader = qt_accessible_environment(x, bus)
    del reader["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
    given = dict(reader, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", AT_SPI_BUS_ADDRESS=bus.address)
    nowhere = contextlib.nullcontext
    yield "no bus at all", plain, nowhere, None
    yield "buses live, screen reader flagged", reader, nowhere, None
    yield "registry stopped", reader, nowhere, bus.registry()
    yield "accessibility bus stopped", reader, nowhere, bus.daemon()
    yield "launcher stopped", reader, nowhere, bus.launcher.pid
    yield "session bus silent", dict(plain, DBUS_SESSION_BUS_ADDRESS=f"unix:path={folder}/silent"), \
        nowhere, None
    yield "session bus hanging up", dict(plain, DBUS_SESSION_BUS_ADDRESS=f"unix:path={folder}/refuses"), \
        nowhere, None
    yield "session bus 0.48 s an answer", dict(plain, DBUS_SESSION_BUS_ADDRESS=f"unix:path={folder}/slow"), \
        nowhere, None
    yield "session bus stopped at the close", given, lambda: stopped(bus.session.pid), None


def main(program, rounds=5):
    rounds = int(rounds)
    with tempfile.TemporaryDirectory() as folder, Xvfb(width=1024, height=768) as x, \
            AccessibilityBus() as bus, silent_server(os.path.join(folder, "silent")), \
            refusing_server(os.path.join(folder, "refuses"), turns_away=False), \
            private_session_bus() as (address, _):
        bus.flag_screen_reader()
        plain_bus = address.split("unix:path=", 1)[1].split(",", 1)[0]
        with slow_bus(os.path.join(folder, "slow"), plain_bus, 0.48):
            print(f"{'broken desktop: case':40} {'to the first paint':>26} {'close to end':>26}")
            for name, env, before_close, stopped_pid in cases(x, folder, bus):
                runs = []
                with stopped(stopped_pid) if stopped_pid else contextlib.nullcontext():
                    for _ in range(rounds):
                        runs.append(timed_run(program, x, env, before_close))
                print(f"{name:40} {figure([r[0] for r in runs]):>26} "
                      f"{figure([r[1] for r in runs if r[0] is not None]):>26}", flush=True)
            reader = qt_accessible_environment(x, bus)
            del reader["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
            with slow_link(x, 0.15) as display:
                runs = [timed_run(program, x, dict(reader, DISPLAY=display),
                                  patience=SLOW_LINK_PATIENCE) for _ in range(min(rounds, 3))]
            print(f"{'X over a 150 ms link, reader flagged':40} {figure([r[0] for r in runs]):>26} "
                  f"{figure([r[1] for r in runs if r[0] is not None]):>26}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(*sys.argv[1:])

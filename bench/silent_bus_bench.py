"""What a bus that never answers costs: whole-process start-up to the first
painted frame with each kind of silent bus the tests meet, each beside a start
with no bus at all, the two taking turns run after run so that a busy machine
slows them alike; and a key press's time to the repainted board with Orca
reading and the screen readers' bus live, stopped and killed: the first press
and the median. In milliseconds.

usage: silent_bus_bench.py DUEL_FIRST_PAINT DUEL [RUNS] [PRESSES]
"""

import os
import signal
import socket
import statistics
import sys
import tempfile
import time

from harness.a11y_session import AccessibilityBus, qt_accessible_environment
from harness.bus_fault_start import WINDOW_WAIT, Program, presses
from harness.orca_session import ScreenReader
from harness.session_bus import private_session_bus
from harness.stalling_bus import silent_server, stopped
from harness.verdict import Checks
from harness.x11_session import Xvfb

QUIET = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
         (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]


def start_up(program, env):
    """Seconds from exec to the exit that follows the first paint."""
    started = time.perf_counter()
    pid = os.posix_spawn(program, [program], env, file_actions=QUIET)
    _, status, _ = os.wait4(pid, 0)
    elapsed = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed")
    return elapsed


def beside_no_fault(program, fault, no_fault, runs):
    """Median seconds of the start with fault's environment and of the start
    with no bus, taking turns."""
    faulty, plain = [], []
    for _ in range(runs):
        faulty.append(start_up(program, fault))
        plain.append(start_up(program, no_fault))
    return statistics.median(faulty), statistics.median(plain)


def measure_start_ups(program, runs):
    rows = []
    with tempfile.TemporaryDirectory() as folder, Xvfb() as x, \
            silent_server(os.path.join(folder, "bus")), \
            silent_server(os.path.join(folder, "stalls"), authenticating=True), \
            silent_server(("127.0.0.1", 0), socket.AF_INET) as (host, port):
        no_fault = x.environment(DBUS_SESSION_BUS_ADDRESS="disabled:")
        rows.append(("session bus silent",
                     beside_no_fault(program,
                                     x.environment(DBUS_SESSION_BUS_ADDRESS=f"unix:path={folder}/bus"),
                                     no_fault, runs)))
        rows.append(("session bus silent, tcp:",
                     beside_no_fault(program,
                                     x.environment(DBUS_SESSION_BUS_ADDRESS=f"tcp:host={host},port={port}"),
                                     no_fault, runs)))
        rows.append(("session bus authenticating, then silent",
                     beside_no_fault(program,
                                     x.environment(DBUS_SESSION_BUS_ADDRESS=f"unix:path={folder}/stalls"),
                                     no_fault, runs)))
        with private_session_bus() as (address, bus), stopped(bus.pid):
            rows.append(("session bus stopped (SIGSTOP)",
                         beside_no_fault(program, x.environment(DBUS_SESSION_BUS_ADDRESS=address),
                                         no_fault, runs)))
        with AccessibilityBus() as buses:
            buses.flag_screen_reader()
            flagged = qt_accessible_environment(x, buses)
            del flagged["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
            with stopped(buses.daemon()):
                rows.append(("accessibility bus stopped, reader flagged",
                             beside_no_fault(program, flagged, no_fault, runs)))
            rows.append(("AT_SPI_BUS_ADDRESS authenticating, then silent",
                         beside_no_fault(program,
                                         dict(qt_accessible_environment(x, buses),
                                              AT_SPI_BUS_ADDRESS=f"unix:path={folder}/stalls"),
                                         no_fault, runs)))
            with stopped(buses.launcher.pid):
                rows.append(("launcher stopped, reader flagged",
                             beside_no_fault(program, flagged, no_fault, runs)))
    return rows


def measure_presses(program, count):
    """{state of the accessibility bus: press times}, one program throughout,
    with Orca taking its keys through the registry, so that Qt's bridge holds
    each press for it."""
    with Xvfb(width=1024, height=768) as x, AccessibilityBus() as buses, \
            ScreenReader(x, buses, orca_env={"ATSPI_USE_LEGACY_DEVICE": "1"}) as reader:
        reader.quiet(0.2)
        running = Program(program, x, qt_accessible_environment(x, buses), WINDOW_WAIT)
        checks = Checks()
        try:
            reader.quiet(0.5)
            shown = {"live": presses(running, "live bus", checks, count)}
            daemon = buses.daemon()
            with stopped(daemon):
                shown["stopped"] = presses(running, "bus stopped", checks, count)
                os.kill(daemon, signal.SIGKILL)
            shown["killed"] = presses(running, "bus killed", checks, count)
            running.close()
        finally:
            running.finish()
    if checks.failures:
        sys.exit("; ".join(checks.failures))
    return shown


def main(first_paint, program, runs="10", presses="12"):
    print(f"{'start-up to first paint':46} {'fault':>9} {'no bus':>9} {'cost':>9}")
    for name, (faulty, plain) in measure_start_ups(os.path.abspath(first_paint), int(runs)):
        print(f"{name:46} {faulty * 1000:7.0f} ms {plain * 1000:6.0f} ms "
              f"{(faulty - plain) * 1000:6.0f} ms")
    shown = measure_presses(os.path.abspath(program), int(presses))
    live = statistics.median(shown["live"])
    print(f"{'key press to repaint, accessibility bus':46} {'first':>9} {'median':>9} {'live bus':>9}")
    for state in ("stopped", "killed"):
        print(f"{'  ' + state:46} {shown[state][0]:6.0f} ms {statistics.median(shown[state]):6.0f} ms "
              f"{live:6.0f} ms")
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4, 5):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

"""Whole-process start-up, from exec to the first painted frame, and peak
resident memory of the Duel window against two floors in one run: a bare Qt
window, and a window with one label and one button in the board's font (the
text floor). The programs take turns run after run, so a busy machine slows
them alike; medians are printed, offscreen and under Xvfb, and under Xvfb
with a live session bus, and with a live session bus, accessibility bus and
registry and a screen reader flagged on, the buses that Duel asks before Qt
starts whether they answer.

usage: startup_bench.py DUEL BARE TEXT [RUNS]   (each a *_first_paint build)
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from x11_session import Xvfb  # noqa: E402
from a11y_session import AccessibilityBus, qt_accessible_environment  # noqa: E402
from session_bus import private_session_bus  # noqa: E402


QUIET = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
         (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]


def run_once(program, env):
    """Seconds from exec to exit and peak resident KiB of one run."""
    started = time.perf_counter()
    pid = os.posix_spawn(program, [program], env, file_actions=QUIET)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed")
    return elapsed, usage.ru_maxrss


def measure(programs, env, runs):
    for program in programs:  # warm the page cache
        run_once(program, env)
    samples = {program: [] for program in programs}
    for _ in range(runs):
        for program in programs:
            samples[program].append(run_once(program, env))
    times = [statistics.median(t for t, _ in samples[p]) for p in programs]
    peaks = [statistics.median(m for _, m in samples[p]) for p in programs]
    return times, peaks


def rows(name, programs, env, runs):
    (duel_t, bare_t, text_t), (duel_m, bare_m, text_m) = measure(programs, env, runs)
    return [(f"start-up to first paint, {name}", f"{duel_t * 1000:.1f} ms", f"{text_t * 1000:.1f} ms",
             f"{bare_t * 1000:.1f} ms", f"x{duel_t / text_t:.3f}", f"x{duel_t / bare_t:.3f}"),
            (f"peak resident memory, {name}", f"{duel_m / 1024:.1f} MiB", f"{text_m / 1024:.1f} MiB",
             f"{bare_m / 1024:.1f} MiB", f"x{duel_m / text_m:.3f}", f"x{duel_m / bare_m:.3f}")]


def main(duel, bare, text, runs="40"):
    programs = [os.path.abspath(p) for p in (duel, bare, text)]
    # No session bus for any of them: Duel starts none, and a floor left to try
    # one would pay for what the program does not do.
    base = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    base["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    table = rows("offscreen", programs, dict(base, QT_QPA_PLATFORM="offscreen"), int(runs))
    with Xvfb() as x:
        table += rows("Xvfb", programs, x.environment(DBUS_SESSION_BUS_ADDRESS="disabled:"), int(runs))
        with private_session_bus() as (address, _):
            table += rows("Xvfb, bus", programs,
                          x.environment(DBUS_SESSION_BUS_ADDRESS=address), int(runs))
        with AccessibilityBus() as bus:
            bus.flag_screen_reader()
            env = qt_accessible_environment(x, bus)
            del env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
            table += rows("Xvfb, reader's buses", programs, env, int(runs))
    print(f"{'':46} {'Duel':>9} {'text':>9} {'bare':>9} {'Duel/text':>10} {'Duel/bare':>10}")
    for row in table:
        print(f"{row[0]:46} " + " ".join(f"{cell:>9}" for cell in row[1:4]) +
              " " + " ".join(f"{cell:>10}" for cell in row[4:]))


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    main(*sys.argv[1:])

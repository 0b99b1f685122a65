"""Whole-process start-up, from exec to the first painted frame, and peak
resident memory of the Duel window against two floors in one run: a bare Qt
window, and a window with one label and one button in the board's font (the
text floor). The programs take turns run after run, so a busy machine slows
them alike; medians are printed, offscreen and under Xvfb, and under Xvfb
with a live session bus, and with a live session bus, accessibility bus and
registry and a screen reader flagged on, the buses that Duel asks before Qt
starts whether they answer.

Each *_first_paint build says when Qt had started, when its window was shown
and when it was painted; with the screen reader's buses the start is also
printed in those parts: before Qt starts (Duel asks the buses there), Qt's
start to the window shown (the widgets, and the labels' accessible markers),
and the show to the first paint (Qt's accessibility bridge coming on, and the
events it is told at the first show).

usage: startup_bench.py DUEL BARE TEXT [RUNS]   (each a *_first_paint build)
"""

import os
import statistics
import sys
import time

from harness.x11_session import Xvfb
from harness.a11y_session import AccessibilityBus, qt_accessible_environment
from harness.session_bus import private_session_bus
from window_startup import median_ratio_interval

PARTS = [("before Qt starts", "qt"), ("Qt's start to the window shown", "shown"),
         ("the show to the first paint", "painted")]


def run_once(program, env):
    """Milliseconds from exec to each moment the program names, and its peak
    resident KiB."""
    said, writer = os.pipe()
    started = time.monotonic()
    pid = os.posix_spawn(program, [program], env,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                                       (os.POSIX_SPAWN_DUP2, writer, 2)])
    os.close(writer)
    with os.fdopen(said, "rb") as stream:
        lines = stream.read().decode(errors="replace").splitlines()
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed: " + "\n".join(lines))
    moments = next((line.split()[2:] for line in lines if line.startswith("first paint:")), None)
    if moments is None:
        sys.exit(f"{program} did not say when it painted")
    names, values = moments[0::2], moments[1::2]
    return {name: (float(value) - started) * 1000 for name, value in zip(names, values)}, \
        usage.ru_maxrss


def measure(programs, env, runs):
    """Per program, run after run: the milliseconds to each moment, and the peak KiB."""
    for program in programs:  # warm the page cache
        run_once(program, env)
    samples = {program: [] for program in programs}
    for _ in range(runs):
        for program in programs:
            samples[program].append(run_once(program, env))
    return [samples[program] for program in programs]


def measure_each(runs_of, runs):
    """As measure, for (program, env) pairs, each program under its own env."""
    for program, env in runs_of:
        run_once(program, env)
    samples = [[] for _ in runs_of]
    for _ in range(runs):
        for index, (program, env) in enumerate(runs_of):
            samples[index].append(run_once(program, env))
    return samples


def launcher_rows(duel, text, env, runs):
    """A desktop that runs the accessibility launcher and no screen reader:
    Duel turns Qt 6.4's bridge on there, so that a screen reader started
    later finds it. Against the text floor with its bridge on too, and left
    as Qt starts it (the bridge's price)."""
    bridged = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    duel_runs, bridged_runs, plain_runs = measure_each([(duel, env), (text, bridged), (text, env)], runs)
    painted = [statistics.median(m["painted"] for m, _ in samples)
               for samples in (duel_runs, bridged_runs, plain_runs)]
    ratios = []
    for floor in (bridged_runs, plain_runs):
        ratios.append(median_ratio_interval([d["painted"] / t["painted"]
                                             for (d, _), (t, _) in zip(duel_runs, floor)]))
    return [("start-up to first paint, launcher, no reader", f"{painted[0]:.1f} ms",
             f"{painted[1]:.1f} ms", f"{painted[2]:.1f} ms", f"x{painted[0] / painted[1]:.3f}",
             f"x{painted[0] / painted[2]:.3f}"),
            (f"  (text: its bridge on; bare: the text window as Qt starts it) run by run: "
             f"x{ratios[0][0]:.3f} (95 % x{ratios[0][1]:.3f} to x{ratios[0][2]:.3f}) and "
             f"x{ratios[1][0]:.3f} (95 % x{ratios[1][1]:.3f} to x{ratios[1][2]:.3f})",)]


def part_median(samples, part):
    """A part's median over the runs, not a difference of medians."""
    previous = dict(zip([name for _, name in PARTS], [None, "qt", "shown"]))[part]
    return statistics.median(m[part] - m.get(previous, 0.0) for m, _ in samples)


def ratio_row(label, duel, text, bare, unit):
    return (label, f"{duel:.1f} {unit}", f"{text:.1f} {unit}", f"{bare:.1f} {unit}",
            f"x{duel / text:.3f}", f"x{duel / bare:.3f}")


def rows(name, programs, env, runs, with_parts=False):
    duel, bare, text = measure(programs, env, runs)
    painted = [statistics.median(m["painted"] for m, _ in samples) for samples in (duel, text, bare)]
    peaks = [statistics.median(k for _, k in samples) / 1024 for samples in (duel, text, bare)]
    table = [ratio_row(f"start-up to first paint, {name}", *painted, "ms"),
             ratio_row(f"peak resident memory, {name}", *peaks, "MiB")]
    if with_parts:
        ratio, low, high = median_ratio_interval(
            [d["painted"] / t["painted"] for (d, _), (t, _) in zip(duel, text)])
        table.append((f"  Duel/text, run by run: x{ratio:.3f} (95 % x{low:.3f} to x{high:.3f})",))
        for label, part in PARTS:
            duel_part, text_part, bare_part = (part_median(s, part) for s in (duel, text, bare))
            table.append((f"  {label}", f"{duel_part:.1f} ms", f"{text_part:.1f} ms",
                          f"{bare_part:.1f} ms", f"{duel_part - text_part:+.1f} ms", ""))
    return table


def main(duel, bare, text, runs="40"):
    programs = [os.path.abspath(p) for p in (duel, bare, text)]
    # No session bus for any of them: Duel starts none, and a floor left to try
    # one would pay for what the program does not do.
    base = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    base["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    table = rows("offscreen", programs, dict(base, QT_QPA_PLATFORM="offscreen"), int(runs))
    with Xvfb() as x:
        table += rows("Xvfb", programs, x.environment(DBUS_SESSION_BUS_ADDRESS="disabled:"),
                      int(runs), with_parts=True)
        with private_session_bus() as (address, _):
            table += rows("Xvfb, bus", programs,
                          x.environment(DBUS_SESSION_BUS_ADDRESS=address), int(runs))
        with AccessibilityBus() as bus:
            env = qt_accessible_environment(x, bus)
            del env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
            table += launcher_rows(programs[0], programs[2], env, int(runs))
        with AccessibilityBus() as bus:
            bus.flag_screen_reader()
            env = qt_accessible_environment(x, bus)
            del env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
            table += rows("Xvfb, reader's buses", programs, env, int(runs), with_parts=True)
    print(f"{'':46} {'Duel':>9} {'text':>9} {'bare':>9} {'Duel/text':>10} {'Duel/bare':>10}")
    print("(a part's last figure: Duel's less the text floor's)")
    for row in table:
        print(f"{row[0]:46} " + " ".join(f"{cell:>9}" for cell in row[1:4]) +
              " " + " ".join(f"{cell:>10}" for cell in row[4:]) if len(row) > 1 else row[0])


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    main(*sys.argv[1:])

"""Whole-process start-up, from exec to the first painted frame, of the Duel
window against a bare Qt window, side by side in one run: median times with
hyperfine and peak resident memory with /usr/bin/time, under Xvfb and
offscreen.

usage: startup_bench.py DUEL_FIRST_PAINT BARE_FIRST_PAINT [RUNS]
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from x11_session import Xvfb  # noqa: E402


def median_seconds(programs, env, runs):
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run(["hyperfine", "--style", "none", "-N", "--warmup", "5", "--runs", str(runs),
                        "--export-json", report.name, *programs],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        results = json.load(open(report.name))["results"]
    return [result["median"] for result in results]


def peak_kib(program, env, runs=10):
    peaks = []
    for _ in range(runs):
        result = subprocess.run(["/usr/bin/time", "-f", "%M", program], env=env, check=True,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        peaks.append(int(result.stderr.strip().splitlines()[-1]))
    return statistics.median(peaks)


def measure(name, programs, env, runs):
    duel_time, bare_time = median_seconds(programs, env, runs)
    duel_peak, bare_peak = (peak_kib(program, env) for program in programs)
    return [(f"start-up to first paint, {name}", f"{duel_time * 1000:.1f} ms", f"{bare_time * 1000:.1f} ms",
             f"{duel_time / bare_time:.2f}"),
            (f"peak resident memory, {name}", f"{duel_peak / 1024:.1f} MiB", f"{bare_peak / 1024:.1f} MiB",
             f"{duel_peak / bare_peak:.2f}")]


def main(duel, bare, runs="30"):
    programs = [os.path.abspath(duel), os.path.abspath(bare)]
    base = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    rows = measure("offscreen", programs, dict(base, QT_QPA_PLATFORM="offscreen"), int(runs))
    with Xvfb() as x:
        rows += measure("Xvfb", programs, x.environment(), int(runs))
    print(f"{'':40} {'Duel':>10} {'bare':>10} {'Duel/bare':>10}")
    for label, duel_value, bare_value, ratio in rows:
        print(f"{label:40} {duel_value:>10} {bare_value:>10} {ratio:>10}")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(*sys.argv[1:])

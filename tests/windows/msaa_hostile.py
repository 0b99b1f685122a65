"""The Windows program against a careless or hostile MSAA client, under Wine:
10,000 WM_GETOBJECT requests whose answers are never collected must leave
the program's private bytes about where they were (one object per window,
not one per request); then every method called inside the program with null
out-pointers must answer E_POINTER, VT_EMPTY must name the object itself, an
unknown navigation direction must answer E_INVALIDARG, and the navigation
cases must land where they should (the last child is the button's object).
The program must survive all of it and end normally when its window closes.

It runs in a Wine session of its own: Wine's oleacc names each answer with a
global atom that only the answer's collection deletes, so the storm leaves
10,100 of the session's 16,383 string atoms taken until the session ends;
in the shared one a second run, or any later test's window messages,
classes and answers, would find the table full.

usage: msaa_hostile.py MSAA_STORM.EXE INSIDE_CALL.EXE DUEL.EXE
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

from harness.running_program import RunningProgram
from harness.x11_session import Xvfb
from harness.wine_dpi import set_wine_dpi, wine_session_of_its_own
from harness.wine_paths import windows_path
from harness.verdict import Checks, verdict

REQUESTS = 10000
# What the system's own marshalling may keep of each uncollected answer;
# an object of the program's own per request costs several times as much.
MOST_BYTES_PER_REQUEST = 64


def check_storm(output, checks):
    found = re.search(r"private bytes (\d+), (\d+)", output)
    if not checks.that(found, f"no memory figures from the client: {output!r}"):
        return
    before, after = map(int, found.groups())
    checks.that(before != 0, "the system gave no private bytes for the program")
    per_request = (after - before) / REQUESTS
    print(f"{REQUESTS} uncollected WM_GETOBJECT: private bytes {before} -> {after} "
          f"({per_request:.0f} bytes a request)")
    checks.that(per_request <= MOST_BYTES_PER_REQUEST,
                f"each uncollected request kept {per_request:.0f} bytes alive, "
                f"more than {MOST_BYTES_PER_REQUEST}: objects pile up")


def check_report(path, checks):
    with open(path, encoding="utf-8") as report:
        lines = report.read().splitlines()
    ended = [line for line in lines if line.startswith(("ok ", "FAIL "))]
    passed = sum(line.startswith("ok ") for line in ended)
    print(f"{len(ended)} cases inside the program, {passed} as they should be")
    for line in ended:
        checks.that(line.startswith("ok "), line.removeprefix("FAIL "))
    last = lines[-1].removeprefix("started ") if lines else "the first case"
    checks.that(lines[-1:] == ["done"], f"the examination broke off at {last}: the program faulted there")


def run(args):
    checks = Checks()
    with wine_session_of_its_own(), tempfile.TemporaryDirectory() as work, Xvfb() as x:
        set_wine_dpi(96)
        report = os.path.join(work, "report.txt")
        with RunningProgram(x, ["wine", args.program], stderr=subprocess.DEVNULL) as running:
            running.find_window(30)
            storm = subprocess.run(["wine", args.storm, str(REQUESTS)], env=x.environment(),
                                   capture_output=True, timeout=150, check=False)
            check_storm(storm.stdout.decode(errors="replace"), checks)
            examined = subprocess.run(["wine", args.inside_call, "examine", windows_path(report)],
                                      env=x.environment(), capture_output=True, timeout=60, check=False)
            for client in (storm, examined):
                checks.that(client.returncode == 0,
                            f"the client failed: {client.stderr.decode(errors='replace').strip()}")
            if checks.that(running.process.poll() is None,
                           f"the program died under the client, with {running.process.returncode}") \
                    and checks.that(os.path.exists(report), "the hook inside the program wrote no report"):
                check_report(report, checks)
                checks.none_of(running.close_problems(15))
    return verdict(checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("storm")
    parser.add_argument("inside_call")
    parser.add_argument("program")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

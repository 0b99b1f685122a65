"""Faults a user can meet, met by the real program: started with no display
at all or with one that cannot be opened, and its X server going away while
the window is open.

usage: faults_e2e.py PROGRAM
"""

import os
import subprocess
import sys
import time

from x11_session import Xvfb
from verdict import verdict


def bare_environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY") and not k.startswith("QT_")}
    env.update(extra)
    return env


def check_no_display(program, failures, **display):
    name = ", ".join(f"{k}={v}" for k, v in display.items()) or "no DISPLAY"
    result = subprocess.run([program], env=bare_environment(**display), capture_output=True, text=True,
                            timeout=30)
    lines = [line for line in result.stderr.splitlines() if line.strip()]
    print(f"{name}: exit {result.returncode}, said {lines}")
    if result.returncode <= 0:
        failures.append(f"{name}: exit code {result.returncode}, wanted a plain non-zero exit")
    if len(lines) != 1 or "display" not in lines[0]:
        failures.append(f"{name}: wanted one line about the display, got {lines}")
    if "einstall" in result.stderr:
        failures.append(f"{name}: advises reinstalling")


def check_server_dies(program, failures):
    with Xvfb() as x:
        process = subprocess.Popen([program], env=x.environment(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        try:
            x.find_window("Duel", process=process)
            x.process.kill()
            x.process.wait()
            started = time.monotonic()
            code = process.wait(timeout=15)
            print(f"X server killed: the program ended in {time.monotonic() - started:.2f} s with exit {code}")
            if code <= 0:
                failures.append(f"after the X server died: exit code {code}, wanted a plain non-zero exit")
                print(process.stderr.read())
        except subprocess.TimeoutExpired:
            failures.append("the program hung after its X server died")
        finally:
            if process.poll() is None:
                process.kill()
            process.stderr.close()


def main(program):
    failures = []
    check_no_display(program, failures)
    check_no_display(program, failures, DISPLAY=":999")
    check_server_dies(program, failures)
    return verdict(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

"""Faults a user can meet, met by the real program: started with no display
at all, with one that cannot be opened, or with a Wayland compositor and no
X server; its X server going away while the window is open; and a desktop
with no session bus, where the program must leave nothing behind.

usage: faults_e2e.py PROGRAM
"""

import ctypes
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

from x11_session import Xvfb
from verdict import verdict


def bare_environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY") and not k.startswith("QT_")}
    env.update(extra)
    return env


def check_no_display(program, failures, wanted="display", **display):
    """One line that says why, with the word wanted in it, and a plain non-zero exit."""
    name = ", ".join(f"{k}={v}" for k, v in display.items()) or "no DISPLAY"
    result = subprocess.run([program], env=bare_environment(**display), capture_output=True, text=True,
                            timeout=30)
    lines = [line for line in result.stderr.splitlines() if line.strip()]
    print(f"{name}: exit {result.returncode}, said {lines}")
    if result.returncode <= 0:
        failures.append(f"{name}: exit code {result.returncode}, wanted a plain non-zero exit")
    if len(lines) != 1 or "display" not in lines[0] or wanted not in lines[0]:
        failures.append(f"{name}: wanted one line about the display naming {wanted!r}, got {lines}")
    if "einstall" in result.stderr:
        failures.append(f"{name}: advises reinstalling")


def check_wayland_without_x(program, failures):
    """A compositor and no X server: the line names what is missing when Qt's
    Wayland plugin is not installed, else the compositor it could not reach."""
    plugin_dir = subprocess.run(["qtpaths6", "--plugin-dir"], capture_output=True, text=True,
                                check=True).stdout.strip()
    has_plugin = bool(glob.glob(os.path.join(plugin_dir, "platforms", "libqwayland*")))
    with tempfile.TemporaryDirectory() as runtime:
        check_no_display(program, failures, "WAYLAND_DISPLAY" if has_plugin else "qt6-wayland",
                         WAYLAND_DISPLAY="wayland-duel-test", XDG_RUNTIME_DIR=runtime)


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


def adopt_orphans():
    """Makes this process the one that a daemon forked by a child is handed to
    when its parent exits, so that it can be found among our children."""
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_CHILD_SUBREAPER = 36
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def live_children():
    """{pid: command line} of this process's children that are still running."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if fields[0] == "Z" or int(fields[1]) != os.getpid():
                continue
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                found[int(pid)] = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:  # gone while we looked
            continue
    return found


def check_no_session_bus(program, failures):
    """With no session bus (and no XDG_RUNTIME_DIR) the program starts none:
    after a run nothing is left under $HOME, no process of its own outlives
    it, and it says nothing."""
    if shutil.which("dbus-launch") is None:
        failures.append("no session bus: dbus-launch is not installed, so a bus the program "
                        "launched could not be seen")
        return
    with tempfile.TemporaryDirectory() as home, Xvfb() as x:
        env = {k: v for k, v in x.environment(HOME=home).items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
        adopt_orphans()
        before = live_children()
        process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        try:
            window = x.find_window("Duel", process=process)
            x.close(window)
            process.wait(timeout=15)
        finally:
            if process.poll() is None:
                process.kill()
        said = process.stderr.read().strip()
        process.stderr.close()
        time.sleep(0.2)  # a daemon forked on the way out has settled by now
        left = {pid: line for pid, line in live_children().items() if pid not in before}
        files = [os.path.relpath(os.path.join(root, name), home)
                 for root, dirs, names in os.walk(home) for name in dirs + names]
        print(f"no session bus: files under HOME {files}, processes left {list(left.values())}, "
              f"said {said!r}")
        if files:
            failures.append(f"no session bus: the run left {files} under $HOME")
        if left:
            failures.append(f"no session bus: the run left processes {list(left.values())}")
        if said:
            failures.append(f"no session bus: the program said {said!r}")
        for pid in left:
            os.kill(pid, 15)


def main(program):
    failures = []
    check_no_display(program, failures)
    check_no_display(program, failures, DISPLAY=":999")
    check_wayland_without_x(program, failures)
    check_server_dies(program, failures)
    check_no_session_bus(program, failures)
    return verdict(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

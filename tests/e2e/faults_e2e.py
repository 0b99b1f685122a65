"""Faults a user can meet, met by the real program: started with no display
at all, with one that cannot be opened, with a Wayland compositor and no
X server, with a compositor or a session bus that never answers (on a UNIX
socket, over tcp: or nonce-tcp:, once authentication is through, or behind
an autolaunch: whose dbus-launch hangs), with an autolaunch: and a hanging
dbus-launch first on PATH, which must never run, with one that answers too
slowly for the window to open in time, with a session bus that refuses at once
(hangs up, or turns the program away), or with
a platform Qt does not have, also with Qt's diagnostics asked for; its X server
going away in the middle of a storm of clicks, or its window destroyed by
another client; and a desktop with no session bus, where the program must
leave nothing behind.

usage: faults_e2e.py [--list | --case NAME] PROGRAM
"""

import contextlib
import ctypes
import glob
import os
import random
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from Xlib import X
from Xlib.error import XError
from Xlib.ext import xtest

from harness.bus_fault_start import DEADLINE, check_start
from harness.cases import NotTriedHere, run_table
from harness.running_program import RunningProgram, said_lines
from harness.session_bus import private_session_bus
from harness.stalling_bus import (Contacts, StoppedBus, refusing_server, silent_server, silent_tcp_buses,
                         slow_bus, wedged_server)
from harness.x11_session import Xvfb

# A person gives up on a window that has not opened by then: far past a start
# with a silent server on two busy cores (under 2 s), far short of the 25 s
# libdbus itself would wait. The exact times are scripts/bench's.
WINDOW_WAIT = 10.0
# Rounds of the X server dying under a click storm, and how many run at once.
SERVER_DEATHS, AT_ONCE = 50, 8


def bare_environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY") and not k.startswith("QT_")}
    env.update(extra)
    return env


def check_no_display(program, checks, wanted="display", **display):
    """One line that says why, with the word wanted in it, and a plain non-zero exit,
    within a few seconds."""
    name = ", ".join(f"{k}={v}" for k, v in display.items()) or "no DISPLAY"
    try:
        result = subprocess.run([program], env=bare_environment(**display), capture_output=True,
                                text=True, timeout=10)
    except subprocess.TimeoutExpired:
        checks.fail(f"{name}: still running after 10 s, with no window and no word")
        return
    lines = said_lines(result.stderr)
    print(f"{name}: exit {result.returncode}, said {lines}")
    checks.that(result.returncode > 0,
                f"{name}: exit code {result.returncode}, wanted a plain non-zero exit")
    checks.that(len(lines) == 1 and "display" in lines[0] and wanted in lines[0],
                f"{name}: wanted one line about the display naming {wanted!r}, got {lines}")
    checks.that("einstall" not in result.stderr, f"{name}: advises reinstalling")


def check_wayland_without_x(program, checks):
    """A compositor and no X server: the line names what is missing when Qt's
    Wayland plugin is not installed, else the compositor it could not reach."""
    plugin_dir = subprocess.run(["qtpaths6", "--plugin-dir"], capture_output=True, text=True,
                                check=True).stdout.strip()
    has_plugin = bool(glob.glob(os.path.join(plugin_dir, "platforms", "libqwayland*")))
    named = "WAYLAND_DISPLAY" if has_plugin else "qt6-wayland"
    with tempfile.TemporaryDirectory() as runtime:
        check_no_display(program, checks, named, WAYLAND_DISPLAY="wayland-duel-test",
                         XDG_RUNTIME_DIR=runtime)
    # libwayland's own complaint of a missing runtime folder is no second line.
    check_no_display(program, checks, named, WAYLAND_DISPLAY="wayland-duel-test",
                     XDG_RUNTIME_DIR="")


def check_silent_wayland(program, checks):
    """A compositor that takes the connection and never answers, or takes
    none: the program ends with its one line when there is no X server, and
    opens its window through X11 when there is one."""
    with tempfile.TemporaryDirectory() as runtime:
        with wedged_server(os.path.join(runtime, "wayland-wedged")):
            check_no_display(program, checks, "WAYLAND_DISPLAY", WAYLAND_DISPLAY="wayland-wedged",
                             XDG_RUNTIME_DIR=runtime)
        name = "wayland-silent"
        with silent_server(os.path.join(runtime, name)):
            check_no_display(program, checks, "WAYLAND_DISPLAY", WAYLAND_DISPLAY=name,
                             XDG_RUNTIME_DIR=runtime)
            for asked in ({"QT_QPA_PLATFORM": "wayland"}, {"XDG_SESSION_TYPE": "wayland"}):
                with Xvfb() as x:
                    check_opens_and_says(program, checks, x,
                                         x.environment(WAYLAND_DISPLAY=name, XDG_RUNTIME_DIR=runtime,
                                                       **asked),
                                         f"silent compositor, {asked}", "Wayland compositor")


def open_and_close(program, checks, x, env, name, wait):
    """Starts the program, waits at most wait seconds for its window, closes it
    as a window manager would; returns what the program said on stderr."""
    started = time.monotonic()
    with RunningProgram(x, [program], env) as running:
        try:
            running.find_window(wait)
            print(f"{name}: the window opened in {time.monotonic() - started:.2f} s")
            checks.that(running.close(15) is not None,
                        f"{name}: the program did not end when its window was closed")
        except (TimeoutError, RuntimeError) as error:
            checks.fail(f"{name}: {error}")
    return running.said


def check_opens_and_says(program, checks, x, env, name, wanted):
    """The window opens within WINDOW_WAIT and the program says one line, with
    wanted and its deadline in it; the window then closes as usual."""
    lines = said_lines(open_and_close(program, checks, x, env, name, WINDOW_WAIT))
    print(f"{name}: said {lines}")
    told = f"within {DEADLINE:g} s"
    checks.that(len(lines) == 1 and wanted in lines[0] and told in lines[0],
                f"{name}: wanted one line about the {wanted} naming {told!r}, got {lines}")


def check_silent_session_bus(program, checks):
    """A bus that takes the connection and never answers, however the session
    names it, over a UNIX socket or TCP, one that answers authentication and
    never Hello, and a real bus stopped with SIGSTOP: none holds the window
    back, and each is told. Our own silent buses see the probe alone."""
    abstract = f"duel-silent-bus-{os.getpid()}"
    contacts = Contacts()
    with tempfile.TemporaryDirectory() as runtime, Xvfb() as x, \
            silent_server(os.path.join(runtime, "bus"), contacts=contacts), \
            silent_server("\0" + abstract, contacts=contacts), \
            silent_server(os.path.join(runtime, "stalls"), authenticating=True,
                          contacts=contacts) as stalls, \
            silent_tcp_buses(runtime, contacts) as (tcp, nonce_tcp):
        path = os.path.join(runtime, "bus")
        escaped = path.replace("/", "%2f")
        user_bus = {k: v for k, v in x.environment(XDG_RUNTIME_DIR=runtime).items()
                    if k != "DBUS_SESSION_BUS_ADDRESS"}
        for name, env in [
                ("silent session bus", x.environment(DBUS_SESSION_BUS_ADDRESS=f"unix:path={path}")),
                ("silent bus, escaped path", x.environment(DBUS_SESSION_BUS_ADDRESS=f"unix:path={escaped}")),
                ("silent bus, abstract socket",
                 x.environment(DBUS_SESSION_BUS_ADDRESS=f"unix:abstract={abstract},guid=0")),
                ("silent bus after one that is not there", x.environment(
                    DBUS_SESSION_BUS_ADDRESS=f"unix:path={runtime}/none;unix:path={path}")),
                ("silent tcp: peer", x.environment(DBUS_SESSION_BUS_ADDRESS=tcp)),
                ("silent nonce-tcp: peer", x.environment(DBUS_SESSION_BUS_ADDRESS=nonce_tcp)),
                ("silent tcp: peer after a socket that is not there", x.environment(
                    DBUS_SESSION_BUS_ADDRESS=f"unix:path={runtime}/none;{tcp}")),
                ("bus silent after authentication",
                 x.environment(DBUS_SESSION_BUS_ADDRESS=f"unix:path={stalls}")),
                ("silent user bus", user_bus)]:
            check_start(program, x, env, name, "session bus", checks, contacts)
        with private_session_bus() as (address, bus):
            bus.send_signal(signal.SIGSTOP)
            check_start(program, x, x.environment(DBUS_SESSION_BUS_ADDRESS=address),
                        "stopped session bus", "session bus", checks, StoppedBus(address))
            bus.send_signal(signal.SIGCONT)
            # The same bus answering: the program takes it and says nothing.
            check_runs_quietly(program, checks, x, x.environment(DBUS_SESSION_BUS_ADDRESS=address),
                               "live session bus")


def check_refusing_session_bus(program, checks):
    """A bus that hangs up at once, and one that turns the program away as
    another user's bus does: each is no bus, found out at once, and told as a
    refusal."""
    with tempfile.TemporaryDirectory() as runtime, Xvfb() as x, \
            refusing_server(os.path.join(runtime, "hangs-up"), turns_away=False) as hangs_up, \
            refusing_server(os.path.join(runtime, "turns-away"), turns_away=True) as turns_away:
        for name, path in [("session bus hanging up at once", hangs_up),
                           ("session bus turning the program away", turns_away)]:
            check_start(program, x, x.environment(DBUS_SESSION_BUS_ADDRESS=f"unix:path={path}"),
                        name, "refused", checks, waited=False)


def check_slow_session_bus(program, checks):
    """A live bus whose every answer comes 0.48 s late: Qt's own connection
    would hold the window two seconds, so it is left out, and told."""
    with tempfile.TemporaryDirectory() as folder, Xvfb() as x, \
            private_session_bus() as (address, _):
        path = address.split("unix:path=", 1)[1].split(",", 1)[0]
        with slow_bus(os.path.join(folder, "slow"), path, 0.48) as slow:
            check_start(program, x, x.environment(DBUS_SESSION_BUS_ADDRESS=f"unix:path={slow}"),
                        "session bus answering 0.48 s late", "too slowly", checks)


# Runs the program with a stand-in over /usr/bin/dbus-launch, which libdbus
# runs, in a mount namespace of its own.
HANGING_LAUNCH = """#!/bin/sh
exec unshare --mount sh -c \
    '[ ! -e /usr/bin/dbus-launch ] || mount --bind "$0" /usr/bin/dbus-launch; exec "$1"' \
    {stand_in} {program}
"""


def can_mount_privately():
    """Whether this process may make a mount namespace of its own: root, and
    not in a chroot, whose root is no mount point to make private."""
    return shutil.which("unshare") is not None and subprocess.run(
        ["unshare", "--mount", "true"], capture_output=True, check=False).returncode == 0




def still_running(pid):
    """Whether pid runs, a zombie aside."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def hanging_dbus_launch(folder):
    """A dbus-launch in folder that never answers and writes its own pid and
    that of the process it starts to the file it names, as it runs."""
    launched = os.path.join(folder, "launched")
    stand_in = os.path.join(folder, "dbus-launch")
    write_script(stand_in, f"#!/bin/sh\necho $$ >> {launched}\nsleep 600 &\n"
                           f"echo $! >> {launched}\nwait\n")
    return stand_in, launched


def write_script(path, text):
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, 0o755)


def launched_pids(launched):
    """The pids the stand-in dbus-launch wrote: none where it never ran."""
    with contextlib.suppress(FileNotFoundError), open(launched) as written:
        return [int(pid) for pid in written.read().split()]
    return []


def check_hanging_autolaunch(program, checks):
    """autolaunch: with a dbus-launch that never answers, over
    /usr/bin/dbus-launch, where libdbus runs it, in a mount namespace of the
    program's own: the window opens, held to the deadline, the line names the
    session bus, and once the program has ended neither the hung dbus-launch
    nor the process it started runs on."""
    name = "autolaunch: with a dbus-launch that hangs"
    if not can_mount_privately():
        raise NotTriedHere(f"{name}: libdbus runs /usr/bin/dbus-launch alone, and no private "
                           "mount can stand in for it here")
    with tempfile.TemporaryDirectory() as folder, Xvfb() as x:
        stand_in, launched = hanging_dbus_launch(folder)
        started = os.path.join(folder, "duel-with-hanging-dbus-launch")
        write_script(started, HANGING_LAUNCH.format(stand_in=stand_in,
                                                    program=os.path.abspath(program)))
        env = x.environment(DBUS_SESSION_BUS_ADDRESS="autolaunch:")
        pids = []
        try:
            check_start(started, x, env, name, "session bus", checks)
            pids = launched_pids(launched)
            left = [pid for pid in pids if still_running(pid)]
            print(f"{name}: dbus-launch and its child {pids}, running after the program's end {left}")
            checks.that(pids, f"{name}: the stand-in dbus-launch never ran")
            checks.that(not left, f"{name}: the hung dbus-launch, or what it started, outlived "
                                  f"the program: {left}")
        finally:
            for pid in pids:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL)


def check_hanging_autolaunch_on_path(program, checks):
    """autolaunch: with a dbus-launch that never answers first on PATH, as a
    user's own bin folder may hold one: libdbus runs only the dbus-launch it
    was built with, never one found on PATH, so the window opens within
    WINDOW_WAIT, and the one on PATH never runs, so nothing it would have
    started is left once the program has ended. Needs no private mount: run
    in chroots and as a user too. The real dbus-launch, where installed,
    starts a session bus for the display, as for any program, which ends with
    the X server; whatever of it is left then is ended here."""
    name = "autolaunch: with a dbus-launch that hangs first on PATH"
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as home:
        stand_in, launched = hanging_dbus_launch(folder)
        adopt_orphans()
        before = live_children()
        pids = []
        try:
            with Xvfb() as x:
                env = x.environment(DBUS_SESSION_BUS_ADDRESS="autolaunch:", HOME=home,
                                    PATH=f"{folder}{os.pathsep}{os.environ['PATH']}")
                said = said_lines(open_and_close(program, checks, x, env, name, WINDOW_WAIT))
                pids = launched_pids(launched)
                left = [pid for pid in pids if still_running(pid)]
            print(f"{name}: said {said}; the dbus-launch on PATH and its child {pids}, running "
                  f"after the program's end {left}")
            checks.that(not pids, f"{name}: the program ran the dbus-launch on PATH ({stand_in})")
            checks.that(not left, f"{name}: what the dbus-launch on PATH started outlived the "
                                  f"program: {left}")
        finally:
            for pid in pids:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL)
            end_children_since(before)


def check_runs_quietly(program, checks, x, env, name):
    said = open_and_close(program, checks, x, env, name, 30).strip()
    print(f"{name}: said {said!r}")
    checks.that(not said, f"{name}: the program said {said!r}")


def check_unknown_platform(program, checks):
    """A platform Qt does not have, on a display that works: the line names the
    platform, not the display."""
    with Xvfb() as x:
        result = subprocess.run([program], env=x.environment(QT_QPA_PLATFORM="garbage"),
                                capture_output=True, text=True, timeout=30)
    lines = said_lines(result.stderr)
    print(f"QT_QPA_PLATFORM=garbage: exit {result.returncode}, said {lines}")
    checks.that(result.returncode == 1,
                f"QT_QPA_PLATFORM=garbage: exit code {result.returncode}, wanted 1")
    checks.that(len(lines) == 1 and "QT_QPA_PLATFORM=garbage" in lines[0] and "DISPLAY=" not in lines[0],
                f"QT_QPA_PLATFORM=garbage: wanted one line naming the platform, got {lines}")
    checks.that("einstall" not in result.stderr, "QT_QPA_PLATFORM=garbage: advises reinstalling")


def check_qt_diagnostics(program, checks):
    """Qt's own diagnostics, asked for as its advice asks: its plugins' search
    printed before the program's line where the platform cannot start, and
    the categories QT_LOGGING_RULES turns on, as Qt starts, in a window that
    opens and closes as usual."""
    name = "QT_DEBUG_PLUGINS=1, QT_QPA_PLATFORM=bogus"
    with Xvfb() as x:
        result = subprocess.run([program], env=x.environment(QT_DEBUG_PLUGINS="1",
                                                             QT_QPA_PLATFORM="bogus"),
                                capture_output=True, text=True, timeout=30)
    lines = said_lines(result.stderr)
    searched = [line for line in lines if "/platforms" in line]
    print(f"{name}: exit {result.returncode}, {len(lines)} lines, {len(searched)} of the plugins' "
          f"folder, the last {lines[-1:]}")
    checks.that(result.returncode == 1 and lines and "QT_QPA_PLATFORM=bogus" in lines[-1],
                f"{name}: exit {result.returncode}, last line {lines[-1:]}; wanted 1 and the "
                "program's line naming the platform")
    checks.that(searched, f"{name}: Qt's plugin search did not reach stderr: {lines}")
    name = "QT_LOGGING_RULES=qt.qpa.*=true"
    with Xvfb() as x:
        said = said_lines(open_and_close(program, checks, x,
                                         x.environment(QT_LOGGING_RULES="qt.qpa.*=true"), name,
                                         WINDOW_WAIT))
    loading = [line for line in said if line.startswith("qt.qpa.plugin:")]
    print(f"{name}: {len(said)} lines, {len(loading)} of qt.qpa.plugin")
    checks.that(loading, f"{name}: Qt's qt.qpa.plugin lines, said as its platform loads, did not "
                         f"reach stderr: {said}")


def ignores_broken_pipes(pid):
    """Whether the process ignores SIGPIPE, so that a write to a server that has
    gone fails instead of killing it."""
    with open(f"/proc/{pid}/status") as status:
        ignored = next(int(line.split()[1], 16) for line in status if line.startswith("SigIgn:"))
    return bool(ignored & (1 << (signal.SIGPIPE - 1)))


def server_dies_in_storm(program, round_number):
    """One round: the window opens, clicks rain on its button, and the X server
    is killed at a moment chosen at random. What the program did about it."""
    # Half the rounds kill it at once, while the program still holds a burst
    # of clicks to answer: Xlib then meets the break before Qt's event loop.
    moment = random.Random(round_number).uniform(0.02, 0.3) if round_number % 2 else 0.0
    with Xvfb() as x, RunningProgram(x, [program]) as running:
        try:
            window = running.find_window(30)
            ignores = ignores_broken_pipes(running.pid)
            left, top = x.origin(window)
            xtest.fake_input(x.display, X.MotionNotify, x=left + 128, y=top + 120)
            raining = threading.Event()
            raining.set()

            def rain():
                with contextlib.suppress(Exception):  # the server is gone
                    for _ in range(200):
                        xtest.fake_input(x.display, X.ButtonPress, 1)
                        xtest.fake_input(x.display, X.ButtonRelease, 1)
                    x.display.flush()
                    burst.set()
                    while raining.is_set():
                        for _ in range(5):
                            xtest.fake_input(x.display, X.ButtonPress, 1)
                            xtest.fake_input(x.display, X.ButtonRelease, 1)
                        x.display.flush()
                        time.sleep(0.001)

            burst = threading.Event()
            storm = threading.Thread(target=rain)
            storm.start()
            burst.wait(timeout=10)
            time.sleep(moment)
            x.process.kill()
            x.process.wait()
            raining.clear()
            storm.join()
            code = running.wait(15)
            if code is None:
                return None, "the program did not end within 15 s of its X server's death", False
        except (TimeoutError, RuntimeError) as error:
            return None, str(error), False
    return code, said_lines(running.said), ignores


def check_server_dies(program, checks):
    """In every round the program ends with exit code 1 and one line about the
    broken connection, never by a signal, and it ignores SIGPIPE, which a write
    racing the server's death would otherwise raise."""
    started = time.monotonic()
    with ThreadPoolExecutor(AT_ONCE) as pool:
        rounds = list(pool.map(lambda n: server_dies_in_storm(program, n), range(SERVER_DEATHS)))
    endings = {}
    for number, (code, said, ignores) in enumerate(rounds):
        ending = (f"killed by {signal.Signals(-code).name}" if code is not None and code < 0
                  else f"exit {code}")
        endings[ending] = endings.get(ending, 0) + 1
        if checks.that(code is not None, f"X server death, round {number}: {said}"):
            checks.that(code == 1 and len(said) == 1 and "X11 connection broke" in said[0],
                        f"X server death, round {number}: {ending}, said {said}; wanted exit 1 "
                        "and one line about the broken X11 connection")
    heedless = sum(1 for code, _, ignores in rounds if code is not None and not ignores)
    checks.that(not heedless,
                f"X server death: SIGPIPE not ignored in {heedless} of {SERVER_DEATHS} rounds")
    print(f"X server killed in a click storm, {SERVER_DEATHS} rounds in {time.monotonic() - started:.1f} s: "
          f"{endings}")


def check_window_destroyed(program, checks):
    """The window destroyed by another client (XDestroyWindow, as
    `xdotool windowclose` does), at once as it is mapped and once it is
    painted: the program ends as after a close, exit code 0 and no word."""
    for moment in ("as it is mapped", "once painted"):
        name = f"window destroyed by another client {moment}"
        with Xvfb() as x, RunningProgram(x, [program]) as running:
            try:
                window = running.find_window(WINDOW_WAIT)
                if moment == "once painted":
                    x.painted(window)
                window.destroy()
                x.display.sync()
                code = running.wait(WINDOW_WAIT)
            except (TimeoutError, RuntimeError, XError) as error:
                checks.fail(f"{name}: {error!r}")
                continue
        said = said_lines(running.said)
        print(f"{name}: exit {code}, said {said}")
        checks.that(code is not None,
                    f"{name}: the program still ran {WINDOW_WAIT:g} s later, with no window")
        checks.that(code in (0, None) and not said,
                    f"{name}: exit code {code}, said {said}; wanted 0 and nothing")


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


def end_children_since(before, grace=5.0):
    """Ends, by pid, this process's children that were not among before and
    still run after grace seconds to end on their own."""
    deadline = time.monotonic() + grace
    while (left := set(live_children()) - set(before)) and time.monotonic() < deadline:
        time.sleep(0.05)
    for pid in left:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGTERM)


def left_under(home):
    """What a run left under home, fontconfig's cache aside: fontconfig writes
    one there for any program with text wherever the system's cache of a font
    folder is older than the folder (on a fresh Debian, when a font package's
    trigger changed the folder after fontconfig's had cached it)."""
    cache = os.path.join(".cache", "fontconfig")
    files = [os.path.relpath(os.path.join(root, name), home)
             for root, dirs, names in os.walk(home) for name in dirs + names]
    kept = [f for f in files if f != cache and not f.startswith(cache + os.sep)]
    return [] if kept == [".cache"] else kept


def check_no_session_bus(program, checks):
    """With no session bus (and no XDG_RUNTIME_DIR) the program starts none:
    after a run nothing is left under $HOME, no process of its own outlives
    it, and it says nothing."""
    if shutil.which("dbus-launch") is None:
        checks.fail("no session bus: dbus-launch is not installed, so a bus the program "
                    "launched could not be seen")
        return
    with tempfile.TemporaryDirectory() as home, Xvfb() as x:
        env = {k: v for k, v in x.environment(HOME=home).items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
        adopt_orphans()
        before = live_children()
        with RunningProgram(x, [program], env) as running:
            running.find_window(15.0)
            checks.that(running.close(15) is not None,
                        "no session bus: the program did not end when its window was closed")
        said = running.said.strip()
        time.sleep(0.2)  # a daemon forked on the way out has settled by now
        left = {pid: line for pid, line in live_children().items() if pid not in before}
        files = left_under(home)
        print(f"no session bus: files under HOME {files}, processes left {list(left.values())}, "
              f"said {said!r}")
        checks.that(not files, f"no session bus: the run left {files} under $HOME")
        checks.that(not left, f"no session bus: the run left processes {list(left.values())}")
        checks.that(not said, f"no session bus: the program said {said!r}")
        for pid in left:
            os.kill(pid, 15)


# The table: each case a CTest test of its own, faults_end_to_end.NAME.
CASES = {
    "no_display": check_no_display,
    "display_that_cannot_be_opened":
        lambda program, checks: check_no_display(program, checks, DISPLAY=":999"),
    # X11 asked for by name, with no display to ask the accessibility bus of.
    "x11_asked_for_with_no_display":
        lambda program, checks: check_no_display(program, checks, "DISPLAY is not set",
                                                 QT_QPA_PLATFORM="xcb"),
    "wayland_without_x": check_wayland_without_x,
    "silent_wayland": check_silent_wayland,
    "unknown_platform": check_unknown_platform,
    "qt_diagnostics_asked_for": check_qt_diagnostics,
    "x_server_dies_in_a_click_storm": check_server_dies,
    "window_destroyed_by_another_client": check_window_destroyed,
    "silent_session_bus": check_silent_session_bus,
    "refusing_session_bus": check_refusing_session_bus,
    "slow_session_bus": check_slow_session_bus,
    "hanging_autolaunch": check_hanging_autolaunch,
    "hanging_autolaunch_on_path": check_hanging_autolaunch_on_path,
    "no_session_bus": check_no_session_bus,
}



if __name__ == "__main__":
    run_table(CASES, lambda name, program, checks: CASES[name](program, checks), __doc__)

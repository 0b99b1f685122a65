"""A live Wayland compositor, Weston's headless one, and no X server: the
program finds it answering and opens its window there, a top level titled
Duel in libwayland's own log of the program's requests, saying nothing of its
own on the way; also where the compositor's socket is handed over already
connected, in WAYLAND_SOCKET, as a compositor starting a client does.

usage: wayland_e2e.py [--list | --case NAME] PROGRAM
"""

import contextlib
import os
import socket
import subprocess
import tempfile
import threading
import time

from harness.cases import run_table
from harness.running_program import RunningProgram

# How long a start may take on a loaded machine before it counts as a hang.
START_LIMIT = 30.0
SOCKET = "wayland-duel"
TITLE = 'set_title("Duel")'


@contextlib.contextmanager
def weston(runtime):
    """Weston on its headless backend, listening at SOCKET in runtime."""
    compositor = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}", "--idle-time=0"],
        env={**os.environ, "XDG_RUNTIME_DIR": runtime}, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    try:
        socket = os.path.join(runtime, SOCKET)
        deadline = time.monotonic() + START_LIMIT
        while not os.path.exists(socket):
            if compositor.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"weston did not listen at {socket}")
            time.sleep(0.05)
        yield
    finally:
        compositor.terminate()
        compositor.wait(timeout=15)


def program_environment(runtime, **reached):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE")
           and not k.startswith("QT_")}
    # libwayland logs each request the program makes on stderr.
    env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DEBUG="client", **reached)
    return env


@contextlib.contextmanager
def started(program, runtime, handed_over):
    """The program reaching the compositor by its socket's name, or by a
    connection handed over."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        reached, handed = {"WAYLAND_DISPLAY": SOCKET}, ()
        if handed_over:
            connection.connect(os.path.join(runtime, SOCKET))
            reached, handed = {"WAYLAND_SOCKET": str(connection.fileno())}, (connection.fileno(),)
        with RunningProgram(None, [program], program_environment(runtime, **reached),
                            stderr=subprocess.PIPE, pass_fds=handed) as running:
            yield running


def check_live_compositor(program, checks, handed_over):
    case = "handed-over connection" if handed_over else "live compositor"
    with tempfile.TemporaryDirectory() as runtime, weston(runtime), \
            started(program, runtime, handed_over) as running:
        process = running.process
        lines = []
        titled = threading.Event()

        def read():
            for line in process.stderr:
                lines.append(line.decode(errors="replace").rstrip("\n"))
                if TITLE in lines[-1]:
                    titled.set()

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        try:
            deadline = time.monotonic() + START_LIMIT
            while not titled.is_set() and process.poll() is None and time.monotonic() < deadline:
                titled.wait(0.1)
        finally:
            running.reap()
            reader.join(timeout=15)
        said = [line for line in lines if line.startswith("duel:")]
        print(f"{case}: window titled {titled.is_set()}, exit {process.returncode}, said {said}")
        checks.that(titled.is_set(), f"{case}: no top level titled Duel; said {said}")
        checks.that(not said, f"{case}: said {said} on a compositor that answers")


# The table: each way a CTest test of its own, wayland_end_to_end.NAME.
CASES = {"socket_named": False, "socket_handed_over": True}



if __name__ == "__main__":
    run_table(CASES, lambda name, program, checks: check_live_compositor(program, checks, CASES[name]), __doc__)

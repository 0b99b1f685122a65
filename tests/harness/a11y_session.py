"""A private desktop session's accessibility stack, as screen readers find it:
a session bus, the accessibility bus that at-spi-bus-launcher names on it, and
the AT-SPI registry (at-spi2-registryd) started on that; and programs run under it and a private Xvfb.

Also a command: `python3 -m harness.a11y_session [--dpi N] COMMAND...` runs
COMMAND on Qt's X11 platform under a private Xvfb and accessibility stack, with
Qt's accessibility switched on, and exits with its exit code.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

from .x11_session import Xvfb

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
LAUNCHER_NAME = "org.a11y.Bus"
REGISTRY_NAME = "org.a11y.atspi.Registry"
PRIVATE_DIRS = {"XDG_RUNTIME_DIR": "runtime", "XDG_CACHE_HOME": "cache",
                "XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data",
                "XDG_STATE_HOME": "state"}
# All the private desktop keeps of the environment it is started from: the
# tools, the locale and the sanitizers' options. Whatever else a caller's own
# desktop set (its buses, speech-dispatcher's address, its runtime folder,
# session type and desktop, its folders of data and configuration, the
# modules its toolkits load) would lead this desktop's programs to it.
KEPT = {"PATH", "LANG", "LANGUAGE", "TZ", "TMPDIR", "USER", "LOGNAME", "SHELL", "DISPLAY"}
KEPT_PREFIXES = ("LC_", "ASAN_", "UBSAN_", "LSAN_", "TSAN_")


def dbus_call(address, *call):
    """The literal reply of a method call on the bus at address, or None."""
    reply = subprocess.run(["dbus-send", f"--bus={address}", "--print-reply=literal", *call],
                           capture_output=True, text=True, check=False)
    return reply.stdout.strip() if reply.returncode == 0 else None


def has_owner(address, name):
    return dbus_call(address, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.NameHasOwner", f"string:{name}") == "boolean true"


def wait_until(what, ready, processes, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for process in processes:
            if process.poll() is not None:
                raise RuntimeError(f"{process.args[0]} ended with {process.returncode} before {what}")
        result = ready()
        if result:
            return result
        time.sleep(0.05)
    raise TimeoutError(f"{what}: not within {timeout} s")


class AccessibilityBus:
    """The session bus, the accessibility bus and the registry, all ended when
    the block ends. Everything it starts gets a home of its own, removed then."""

    def __enter__(self):
        self.home = tempfile.TemporaryDirectory(prefix="duel-a11y-")
        for directory in PRIVATE_DIRS.values():
            os.mkdir(os.path.join(self.home.name, directory), mode=0o700)
        self.session = self.launcher = None
        try:
            self._start()
        except Exception:
            self._stop()
            raise
        return self

    def __exit__(self, *exc):
        self._stop()

    def _start(self):
        base = self._private(os.environ)
        base.pop("DISPLAY", None)  # the stack names its bus on no X server
        self.session = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=base)
        self.session_address = self.session.stdout.readline().strip()
        if not self.session_address:
            raise RuntimeError("the session bus printed no address")
        base["DBUS_SESSION_BUS_ADDRESS"] = self.session_address
        # Its own process group, so that its accessibility bus and the registry
        # that bus starts end with it.
        self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=base,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
        # Asked before it has taken its name, the session bus would start a
        # second launcher of its own.
        wait_until("the accessibility bus's launcher",
                   lambda: has_owner(self.session_address, LAUNCHER_NAME), [self.session, self.launcher])
        self.address = dbus_call(self.session_address, f"--dest={LAUNCHER_NAME}", "/org/a11y/bus",
                                 "org.a11y.Bus.GetAddress")
        if not self.address:
            raise RuntimeError("the launcher gave no accessibility bus")
        # The registry as a desktop starts it: by name, on the accessibility bus.
        dbus_call(self.address, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                  "org.freedesktop.DBus.StartServiceByName", f"string:{REGISTRY_NAME}", "uint32:0")
        wait_until("the AT-SPI registry", lambda: has_owner(self.address, REGISTRY_NAME),
                   [self.session, self.launcher])

    def daemon(self):
        """The pid of the accessibility bus's own dbus-daemon, which the
        launcher started."""
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    command = cmdline.read()
            except OSError:  # gone while we looked
                continue
            if parent == self.launcher.pid and b"dbus-daemon" in command:
                return int(pid)
        raise RuntimeError("the launcher runs no accessibility bus")

    def registry(self):
        """The pid of the AT-SPI registry, as the accessibility bus knows it."""
        reply = dbus_call(self.address, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.GetConnectionUnixProcessID",
                          f"string:{REGISTRY_NAME}")
        if reply is None:
            raise RuntimeError("the accessibility bus names no registry")
        return int(reply.split()[-1])

    def flag_screen_reader(self):
        """Says on the session bus that a screen reader runs, as Orca does:
        at-spi2-core 2.62's launcher has IsEnabled alone."""
        for flag in ("ScreenReaderEnabled", "IsEnabled"):
            if dbus_call(self.session_address, f"--dest={LAUNCHER_NAME}", "/org/a11y/bus",
                         "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                         f"string:{flag}", "variant:boolean:true") is not None:
                return
        raise RuntimeError("the launcher took neither ScreenReaderEnabled nor IsEnabled")

    def _private(self, base):
        env = {name: value for name, value in base.items()
               if name in KEPT or name.startswith(KEPT_PREFIXES)}
        env["HOME"] = self.home.name
        env.update({name: os.path.join(self.home.name, directory)
                    for name, directory in PRIVATE_DIRS.items()})
        return env

    def environment(self, base=None):
        """What base (or this process's environment) keeps, on the private
        buses and home; DISPLAY is base's, which names the private X server."""
        env = self._private(base if base is not None else os.environ)
        env.update(DBUS_SESSION_BUS_ADDRESS=self.session_address, AT_SPI_BUS_ADDRESS=self.address)
        return env

    def _stop(self):
        if self.launcher is not None:
            try:
                os.killpg(self.launcher.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.launcher.wait(timeout=10)
        if self.session is not None:
            if self.session.poll() is None:
                self.session.terminate()
                self.session.wait(timeout=10)
            self.session.stdout.close()
        self.home.cleanup()


def qt_accessible_environment(x, bus, **extra):
    """For a Qt program on the private X server that talks to screen readers.
    Qt asks the session bus for the accessibility bus: given the address, it
    would connect but never switch its accessibility on."""
    env = bus.environment(x.environment())
    del env["AT_SPI_BUS_ADDRESS"]
    env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra)
    return env


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    with Xvfb(width=1024, height=768, dpi=args.dpi) as x, AccessibilityBus() as bus:
        x.set_resource("Xft.dpi", args.dpi)
        return subprocess.run(args.command, env=qt_accessible_environment(x, bus), check=False).returncode


if __name__ == "__main__":
    sys.exit(main())

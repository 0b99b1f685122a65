"""A real screen reader on a private desktop: speech-dispatcher with espeak-ng
playing into libao's null sink, and Debian's Orca, whose debug log says what it
speaks. Used by the screen-reader test and the latency benchmark.
"""

import datetime
import os
import pty
import re
import shutil
import subprocess
import tempfile
import threading
import time
import tty

from .a11y_session import REGISTRY_NAME, dbus_call, qt_accessible_environment, wait_until
from .board_reading import Layout, Screen
from .outcome_words import description
from .running_program import RunningProgram, said_lines

# What Orca must be listening for to speak the game: the focus and the focused
# button's description, as the registry names them. Every Orca from 43 on
# registers these two; "Focus:" only Orca 43 and older. Orca 48 and 51 register
# "Object:Announcement", which carries a roll's words from Qt 6.8 on, before
# these two.
HEARD_EVENTS = ("Object:StateChanged:Focused", "Object:PropertyChange:AccessibleDescription")
SPEECH_LINE = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)'\s*(\{.*\})?$")
# What a blind player presses: Space and Enter on the focused button.
KEYS = ("space", "Return")
# Seconds after Orca 48 presented an object that it may still present it with
# the words it used then (its generator's cache, cleared every 2 s), with a
# margin: a player back from another window has been away longer.
ORCA_48_WORDS_KEPT = 2.5
SPEECHD_CONF = """AudioOutputMethod "libao"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
LogLevel 1
"""


def seconds_of_day(clock):
    """A wall-clock time as Orca stamps its log: seconds since midnight."""
    return clock.hour * 3600 + clock.minute * 60 + clock.second + clock.microsecond / 1e6


def now():
    return seconds_of_day(datetime.datetime.now())


class Utterance:
    def __init__(self, at, text):
        self.at, self.text = at, text

    def __repr__(self):
        return f"{self.at:.3f} {self.text!r}"


# Orca ends at once if pgrep finds another Orca of the same user anywhere on
# the machine, and its --replace kills them. This desktop's Orca is its own,
# so its pgrep sees no other.
PGREP_SEEING_NO_OTHER_ORCA = """#!/bin/sh
case " $* " in *" -x orca "*) exit 1 ;; esac
exec /usr/bin/pgrep "$@"
"""


def alone(env, home):
    """env with a pgrep first on its PATH that finds no other Orca."""
    tools = os.path.join(home, "tools")
    os.makedirs(tools, exist_ok=True)
    pgrep = os.path.join(tools, "pgrep")
    with open(pgrep, "w") as script:
        script.write(PGREP_SEEING_NO_OTHER_ORCA)
    os.chmod(pgrep, 0o755)
    return dict(env, PATH=tools + os.pathsep + env.get("PATH", os.defpath))


class ScreenReader:
    """speech-dispatcher and Orca on the session of bus and x, in bus's private
    home; ended when the block ends. Orca's debug log goes to a terminal, so
    that it writes each line as it happens rather than in blocks."""

    def __init__(self, x, bus, timeout=20.0, orca_env=None):
        """orca_env: variables Orca alone gets on top of the desktop's."""
        self.x, self.bus, self.timeout = x, bus, timeout
        self.orca_env = orca_env or {}
        self.lines, self.lock = [], threading.Lock()
        self.speechd = self.orca = None
        self.errors = self.master = self.slave = None

    def __enter__(self):
        try:
            self._start()
        except Exception:
            self._stop()
            raise
        return self

    def __exit__(self, *exc):
        self._stop()

    def _start(self):
        home = self.bus.home.name
        # The screen reader's own words are read in English, whatever the
        # caller's locale: set whole, as the program's is.
        env = {name: value for name, value in self.bus.environment(self.x.environment()).items()
               if name != "LANGUAGE"}
        env["LC_ALL"] = "C.UTF-8"
        config = os.path.join(home, "config", "speech-dispatcher")
        shutil.copytree("/etc/speech-dispatcher/modules", os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write(SPEECHD_CONF)
        with open(os.path.join(home, ".libao"), "w") as libao:
            libao.write("default_driver=null\n")
        socket = os.path.join(home, "runtime", "speech-dispatcher", "speechd.sock")
        os.makedirs(os.path.dirname(socket))
        self.speechd = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config,
             "--socket-path", socket, "--log-dir", os.path.join(home, "cache")],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("speech-dispatcher's socket", lambda: os.path.exists(socket), [self.speechd])
        self.errors = open(os.path.join(home, "cache", "orca.err"), "w+")
        # The terminal's far end stays open here, so that reading never sees it
        # closed before Orca opens it.
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self._start_orca(env, home)

    def _start_orca(self, env, home, meanwhile=None):
        """Orca, started as a session starts it, ready once it has greeted and
        the registry, which tells each program what to send, knows what it
        listens for; meanwhile(), where given, as soon as it has started."""
        self.orca_started = now()
        self.orca = subprocess.Popen(
            ["orca", "--disable", "braille", "--disable", "braille-monitor",
             "--disable", "main-window", "--debug-file", os.ttyname(self.slave)],
            env=alone(dict(env, **self.orca_env), home), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=self.errors)
        if meanwhile is not None:
            meanwhile()
        self.greeted = self.wait_for("Orca's greeting", lambda said: said.text.startswith("Screen reader on"),
                                     since=self.orca_started).at
        wait_until("Orca's listeners, known to the registry", self._listening,
                   [self.orca, self.speechd], self.timeout)

    def restart(self):
        """Kills Orca, as a crash or a user's kill ends it, and starts it
        again; returns how long the new one took from its start to its
        greeting, in seconds."""
        self.kill()
        return self.start_again()

    def kill(self):
        """Kills Orca, as a crash or a user's kill ends it."""
        self.orca.kill()
        self.orca.wait()

    def start_again(self, meanwhile=None):
        """Starts Orca again once it was killed; meanwhile(), where given, as
        soon as it has started. Returns how long it took from its start to its
        greeting, in seconds."""
        self._start_orca(self.bus.environment(self.x.environment()), self.bus.home.name, meanwhile)
        return self.greeted - self.orca_started

    def _listening(self):
        registered = dbus_call(self.bus.address, f"--dest={REGISTRY_NAME}", "/org/a11y/atspi/registry",
                               "org.a11y.atspi.Registry.GetRegisteredEvents") or ""
        return all(event in registered for event in HEARD_EVENTS)

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *complete, pending = pending.split(b"\n")
            with self.lock:
                self.lines.extend(line.rstrip(b"\r").decode("utf-8", "replace") for line in complete)

    def _stop(self):
        for process in (self.orca, self.speechd):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for fd in (self.slave, self.master):
            if fd is not None:
                os.close(fd)
        if self.errors is not None:
            self.errors.close()

    def spoken(self, since=0.0):
        """What Orca has said since a time of day, in order."""
        with self.lock:
            lines = list(self.lines)
        said = []
        for line in lines:
            match = SPEECH_LINE.match(line)
            if match:
                hours, minutes, seconds, text, _ = match.groups()
                at = int(hours) * 3600 + int(minutes) * 60 + float(seconds)
                # Space at either end is not heard (Orca logs its key echo as
                # "space ").
                if at >= since:
                    said.append(Utterance(at, text.strip()))
        return said

    def wait_for(self, what, heard, since, timeout=None):
        """The first utterance since then for which heard holds."""
        processes = [p for p in (self.orca, self.speechd) if p is not None]
        return wait_until(what, lambda: next((u for u in self.spoken(since) if heard(u)), None),
                          processes, timeout or self.timeout)

    def quiet(self, seconds):
        """Waits until Orca has said nothing for seconds, at most 5 s longer."""
        deadline = time.monotonic() + seconds + 5
        while time.monotonic() < deadline:
            said = self.spoken()
            if not said or now() - said[-1].at >= seconds:
                return
            time.sleep(0.05)


class Session:
    """The program running under Orca, its screen read as it changes."""

    def __init__(self, x, bus, reader, program, lang, timeout, display=None, starting=None):
        """display: the DISPLAY the program alone is given, by default x's;
        starting: called with the running program before its window is
        looked for."""
        self.x, self.reader, self.timeout = x, reader, timeout
        env = qt_accessible_environment(x, bus, LC_ALL=lang)
        # A user's session sets nothing that forces Qt's accessibility on: Qt
        # finds the screen reader, before or after the window, as it can.
        del env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
        env.pop("LANGUAGE", None)
        if display is not None:
            env["DISPLAY"] = display
        self.started = now()
        self.program = RunningProgram(x, [program], env).start()
        try:
            if starting is not None:
                starting(self.program)
            window = self.program.find_window(timeout)
            shot = os.path.join(tempfile.gettempdir(), f"duel-orca-{os.getpid()}-last.png")
            self.screen = Screen(x, window, Layout(96), timeout, shot)
            self.board = self.screen.wait("a legal board", lambda rows, board: board.legal)
        except (TimeoutError, RuntimeError) as error:
            self.program.reap()
            raise type(error)(f"{error}; the program said {said_lines(self.program.said)}") from error
        except BaseException:
            self.program.reap()
            raise

    def press(self, key, words):
        """Presses key until the board changes, twice at most: two outcomes in
        a row match by chance about once in 20,000, and the screen then shows
        no change. For each press: its time, the outcome it rolled, the time
        Orca began to speak it (None if it did not within the timeout) and
        whether that was the outcome before."""
        presses = []
        while True:
            pressed = now()
            self.x.press(key)
            before = self.board.outcome
            try:
                self.board = self.screen.changed(f"a new board after {key}")
                again = False
            except TimeoutError:
                if presses:
                    raise
                again = True
            if self.board.outcome == before and not again:
                raise RuntimeError(f"{key}: the screen did not change")
            presses.append((pressed, self.board.outcome, self.spoken_at(pressed, key, words), again))
            if not again:
                return presses

    def press_once(self, key, words, again=False):
        """Presses key once; its time, the outcome it rolled and the time Orca
        began to speak it (None if it did not within the timeout). again: the
        press rolls the outcome before, and the screen shows no change; so it
        does where two outcomes in a row match by chance."""
        pressed = now()
        self.x.press(key)
        if not again:
            try:
                self.board = self.screen.changed(f"a new board after {key}", self.screen.press_wait)
            except TimeoutError:
                pass  # the outcome before, by chance: Orca must say it again all the same
        return pressed, self.board.outcome, self.spoken_at(pressed, key, words)

    def press_click(self, x, y, hold):
        """Clicks the window at (x, y), holding the mouse button hold seconds;
        the click's time, once the board it rolled is seen."""
        clicked = now()
        self.x.click(self.screen.window, x, y, hold)
        try:
            self.board = self.screen.changed("a new board after the click", self.screen.press_wait)
        except TimeoutError:
            pass  # the outcome before, by chance: Orca must say it again all the same
        return clicked

    def spoken_at(self, pressed, key, words):
        wanted = description(self.board.outcome, words)
        try:
            return self.reader.wait_for(f"the outcome after {key}", lambda u: u.text == wanted,
                                        since=pressed, timeout=5.0).at
        except TimeoutError:
            return None

    def close(self):
        """Closes the window, reaps the program; returns what it said on stderr."""
        self.program.close(self.timeout)
        self.program.reap()
        return self.program.said


def open_other_window(x, bus, wm, reader, command, stack, timeout):
    """Another accessible program's window titled "Other" (tests/e2e/other_window.py),
    started by command under the window manager wm, kept on the stack, and
    waited for until wm made it active and Orca presented it."""
    opened = now()
    program = stack.enter_context(RunningProgram(x, command, bus.environment(x.environment()),
                                                 title="Other"))
    window = wm.find_client("Other", timeout, program.process)
    wm.wait_until_active(window)
    reader.wait_for("the other window presented", lambda u: "Other" in u.text, since=opened)
    return window

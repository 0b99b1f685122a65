"""The program under test, started on an X server (or on none, with an
environment of its own) for the length of a block: its window found, closed
as a window manager's close button closes it, and the process always reaped
when the block ends, killed first if it still runs, whatever went wrong in
the block. What it says on stderr is kept."""

import subprocess
import tempfile


def said_lines(text):
    """The lines of text that say something."""
    return [line for line in text.splitlines() if line.strip()]


class RunningProgram:
    """command started under env (by default that of x, the X server); stderr
    is kept and read through said unless it is given, as a file, a pipe or
    subprocess.DEVNULL."""

    def __init__(self, x, command, env=None, title="Duel", stderr=None, cwd=None, pass_fds=()):
        self.x, self.command, self.title, self.cwd = x, command, title, cwd
        self.pass_fds = pass_fds
        self.env = x.environment() if env is None else env
        self.errors = tempfile.TemporaryFile("w+") if stderr is None else None
        self.stderr = self.errors if stderr is None else stderr
        self.process = self.window = None
        self._said = ""

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.reap()

    def start(self):
        """Starts the program; reap must follow, as the block's end does."""
        try:
            self.process = subprocess.Popen(self.command, env=self.env, cwd=self.cwd,
                                            stdout=subprocess.DEVNULL, stderr=self.stderr,
                                            pass_fds=self.pass_fds)
        except BaseException:
            self._close_errors()
            raise
        return self

    @property
    def pid(self):
        return self.process.pid

    def find_window(self, timeout):
        """The program's mapped window; RuntimeError if the program ends
        first, TimeoutError if none shows within timeout seconds."""
        self.window = self.x.find_window(self.title, timeout=timeout, process=self.process)
        return self.window

    def wait(self, timeout):
        """The exit code, or None where the program still runs after timeout seconds."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self, timeout):
        """Closes the window; the exit code, or None where the program has not
        ended within timeout seconds."""
        self.x.close(self.window)
        return self.wait(timeout)

    def close_problems(self, timeout):
        """What is wrong with how the program ends once its window is closed:
        an exit code other than 0, or no end within timeout seconds."""
        code = self.close(timeout)
        if code is None:
            return ["the program did not end when its window was closed"]
        return [f"exit code {code} after closing the window"] if code != 0 else []

    def reap(self):
        """Kills the program where it still runs, and waits for its end."""
        if self.process is not None:
            if self.process.poll() is None:
                self.process.kill()
            self.process.wait()
        self._close_errors()

    @property
    def said(self):
        """What the program has said on stderr: all of it once it is reaped."""
        if self.errors is not None:
            self.errors.seek(0)
            return self.errors.read()
        return self._said

    def _close_errors(self):
        if self.errors is not None:
            self._said = self.said
            self.errors.close()
            self.errors = None

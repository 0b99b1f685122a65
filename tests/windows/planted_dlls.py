"""The Windows program unpacked into a folder where an attacker has put DLLs
of their own under the names of the system libraries it loads itself: none
of them may run, even with Wine told to prefer such a native copy to its own.

A plain window that loads nothing itself runs first with every name planted:
Wine's own libraries load some of them beside any program, by paths of
Wine's making that no call of the program changes (its imm32 takes ole32
from the program's folder at the first activation, and with it ole32's own
imports). Those names are reported and left out of the program's folder; on
Windows they are known DLLs, which a planted copy never replaces.

A copy of the program then goes into a fresh folder beside a planted DLL for
each other name; the planted DLL's DllMain leaves a marker file. The program
starts in a private Xvfb, a screen reader's client (kept in its own folder,
away from the planted copies) reads the window's accessible tree, which loads
the MSAA and COM libraries; code inside the program that is not the
program's own (a hook in its thread, as another party's library would be)
loads a library by its name alone, which the process's default search must
find in the system folder; and the window is closed. A marker fails the
test, and so does a tree whose button does not describe the outcome.

usage: planted_dlls.py DUEL.EXE PLANTED.DLL MSAA_CLIENT.EXE PLAIN_WINDOW.EXE INSIDE_CALL.EXE
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from harness.running_program import RunningProgram
from harness.x11_session import Xvfb
from harness.wine_dpi import set_wine_dpi
from harness.wine_paths import windows_path
from harness.verdict import Checks, verdict

# Every library the program loads itself rather than through its imports.
PLANTED = ["oleacc", "ole32", "oleaut32", "shcore"]
# What code of another party inside the program loads by name: a system
# library the program itself never loads.
LOADED_BY_NAME_INSIDE = ["dwmapi"]


def prefer_native(env, names):
    """WINEDLLOVERRIDES that load a native copy of each name first."""
    overrides = [part for part in env.get("WINEDLLOVERRIDES", "").split(";") if part]
    overrides.append(",".join(names) + "=n,b")
    return ";".join(overrides)


class Planted:
    """A fresh folder holding a copy of program beside a planted DLL under
    each of names."""

    def __init__(self, program, planted, names):
        self.names = names
        self.work = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.work.name, "unpacked")
        self.markers = os.path.join(self.work.name, "markers")
        os.mkdir(self.folder)
        os.mkdir(self.markers)
        shutil.copy(program, self.folder)
        for name in names:
            shutil.copy(planted, os.path.join(self.folder, f"{name}.dll"))
        self.program = os.path.join(self.folder, os.path.basename(program))

    def running(self, x, title):
        """The planted copy, to be started on x, its window titled title."""
        env = x.environment(DUEL_PLANTED_MARKERS=windows_path(self.markers))
        env["WINEDLLOVERRIDES"] = prefer_native(env, self.names)
        return RunningProgram(x, ["wine", self.program], env, title=title, stderr=subprocess.DEVNULL,
                              cwd=self.folder)

    def ran(self):
        return sorted(name.removesuffix(".ran").lower() for name in os.listdir(self.markers))

    def close(self):
        self.work.cleanup()


def run_window(x, planted, title, checks, while_open=lambda: None):
    """Starts the planted copy, waits for its window, calls while_open, closes
    the window; returns the names whose planted copy ran."""
    with planted.running(x, title) as running:
        running.find_window(30)
        while_open()
        checks.none_of(running.close_problems(15), f"{title}: ")
    return planted.ran()


def run(args):
    checks = Checks()
    set_wine_dpi(96)
    with Xvfb() as x:
        plain = Planted(args.plain_window, args.planted, PLANTED)
        try:
            # Wine loads its own at the window's first activation, just after it maps.
            wines_own = run_window(x, plain, "Plain", checks, lambda: time.sleep(1))
        finally:
            plain.close()
        names = [name for name in PLANTED + LOADED_BY_NAME_INSIDE if f"{name}.dll" not in wines_own]
        for name in LOADED_BY_NAME_INSIDE:
            checks.that(name in names, f"Wine itself loads {name}.dll beside any program: it tells "
                        "nothing of the program's search for a library loaded by name")
        program = Planted(args.program, args.planted, names)

        def read_tree():
            client = subprocess.run(["wine", args.client, "tree"], env=x.environment(),
                                    capture_output=True, timeout=60, check=False)
            if checks.that(client.returncode == 0, "the screen reader's client could not read the "
                           f"window: {client.stderr.decode(errors='replace').strip()}"):
                checks.that(json.loads(client.stdout.decode("utf-8"))["buttonObject"]["description"],
                            "the window's accessible object is not the program's own: its button does "
                            "not describe the outcome")
            for name in LOADED_BY_NAME_INSIDE:
                loaded = subprocess.run(["wine", args.inside_call, "load", f"{name}.dll"], env=x.environment(),
                                        capture_output=True, timeout=60, check=False)
                checks.that(loaded.returncode == 0, f"code inside the program could not load {name}.dll: "
                            f"{loaded.stderr.decode(errors='replace').strip()}")
                print(f"{name}.dll loaded by name inside the program, from: {loaded.stdout.decode().strip()}")

        try:
            ran = run_window(x, program, "Duel", checks, read_tree)
        finally:
            program.close()
    print(f"run by Wine itself beside a plain window, so not planted: {', '.join(wines_own) or 'none'}")
    print(f"planted beside the program: {', '.join(f'{name}.dll' for name in names)}")
    print(f"run in the program: {', '.join(ran) or 'none'}")
    checks.none_of([f"the planted {name} ran in the program" for name in ran])
    return verdict(checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("planted")
    parser.add_argument("client")
    parser.add_argument("plain_window")
    parser.add_argument("inside_call")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

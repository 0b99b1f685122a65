"""The focus given to the Duel window itself, not by activating it: code in
the program's thread (as automation, a screen reader or another program's
library there does) calls SetFocus on the form while the window is active.
The button must have the focus then, as it has after any activation, so that
Space and then Enter, typed through the X server, each roll a new outcome a
person sees.

usage: form_focus.py INSIDE_CALL.EXE DUEL.EXE
"""

import argparse
import os
import subprocess
import sys

from Xlib.X import CurrentTime as Xlib_CurrentTime, RevertToParent as Xlib_RevertToParent

from harness.x11_session import Xvfb
from harness.board_reading import Layout, Screen
from harness.running_program import RunningProgram
from harness.wine_dpi import set_wine_dpi
from harness.verdict import Checks, verdict

TIMEOUT = 30


def focus_form(args, x, checks):
    """Has the program's own thread give the form the focus; prints where it went."""
    told = subprocess.run(["wine", args.inside_call, "focus-form"], env=x.environment(),
                          capture_output=True, timeout=TIMEOUT, check=False)
    if not checks.that(told.returncode == 0,
                       f"could not give the form the focus: {told.stderr.decode(errors='replace').strip()}"):
        return False
    print(f"SetFocus on the form itself; the focus is then on: {told.stdout.decode().strip()}")
    return True


def run(args):
    checks = Checks()
    set_wine_dpi(96)
    with Xvfb(width=1024, height=768) as x, \
            RunningProgram(x, ["wine", args.program], stderr=subprocess.DEVNULL) as running:
        try:
            window = running.find_window(TIMEOUT)
            # The X focus a window manager gives the window a person opened.
            x.display.set_input_focus(window, Xlib_RevertToParent, Xlib_CurrentTime)
            screen = Screen(x, window, Layout(96), TIMEOUT, os.path.join(args.work, "form-focus-last.png"))
            print(f"first outcome: {screen.wait('a board that reads legal', lambda rows, board: board.legal).outcome}")
            for key in ("space", "Return"):
                if not focus_form(args, x, checks):
                    break
                rolled = checks.runs(lambda: screen.rolled(key, lambda: x.press(key)),
                                     f"after SetFocus on the form itself, {key} did not roll: the "
                                     "button did not get the focus", TimeoutError)
                if rolled is not None:
                    print(f"then {key}: {rolled.outcome}")
            checks.none_of(running.close_problems(TIMEOUT))
        except (TimeoutError, RuntimeError, subprocess.TimeoutExpired) as error:
            checks.fail(str(error))
    return verdict(checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("inside_call")
    parser.add_argument("program")
    parser.add_argument("--work", default=os.environ.get("TMPDIR", "/tmp"), help="where the last screenshot goes")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

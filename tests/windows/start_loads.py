"""The libraries the Windows program loads by the time its window is up,
as Wine's loader tells them (WINEDEBUG=+loaddll): none of the crypto
provider's (the stack protector's canary comes from the system's random
generator), no shcore where the window's own dpi call exists, no oleacc
before a screen reader asks.

usage: start_loads.py DUEL.exe
(WINEPREFIX must be ready)
"""

import os
import re
import sys

from harness.running_program import RunningProgram
from harness.verdict import Checks, verdict
from harness.x11_session import Xvfb

TIMEOUT = 30
# What a start may not load, and why.
NOT_AT_START = {
    "rsaenh.dll": "the legacy crypto provider",
    "crypt32.dll": "the crypto library",
    "bcrypt.dll": "the crypto primitives",
    "cryptsp.dll": "the crypto service provider",
    "shcore.dll": "the old per-monitor dpi call, where GetDpiForWindow exists",
    "oleacc.dll": "the accessibility library, before any screen reader asks",
}
# With +pid each line begins with the process that loaded the library.
LOADED = re.compile(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L"(?:[^"]*\\)?([^"\\]+)"',
                    re.MULTILINE)


def loads_of(program, log):
    """The libraries the program's own process loaded; Wine may start its
    desktop process (explorer.exe) beside it, with libraries of its own."""
    loads = [(process, name.lower()) for process, name in LOADED.findall(log)]
    own = {process for process, name in loads if name == os.path.basename(program).lower()}
    return sorted({name for process, name in loads if process in own})


def loaded_at_start(program):
    with Xvfb() as x, RunningProgram(x, ["wine", program], x.environment(WINEDEBUG="+pid,+loaddll")) as running:
        x.painted(running.find_window(TIMEOUT))
        if running.close(TIMEOUT) is None:
            raise RuntimeError("the program did not end when its window was closed")
    return loads_of(program, running.said)


def run(program):
    loaded = loaded_at_start(program)
    print(f"loaded at start: {', '.join(loaded)}")
    checks = Checks()
    for name, why in NOT_AT_START.items():
        checks.that(name not in loaded, f"{name} ({why}) loaded at start")
    checks.that(os.path.basename(program).lower() in loaded,
                f"the loader's log names no {os.path.basename(program)}: nothing was seen")
    return verdict(checks)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(run(sys.argv[1]))

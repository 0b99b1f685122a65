"""Runs a command with a private Xvfb as its display, for Windows programs
under Wine that need a window system but look at no screen themselves.

usage: in_xvfb.py COMMAND [ARGUMENT...]
"""

import subprocess
import sys

from harness.x11_session import Xvfb

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with Xvfb() as x:
        sys.exit(subprocess.run(sys.argv[1:], env=x.environment(), check=False).returncode)

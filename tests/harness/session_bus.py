"""A session bus of our own: a real dbus-daemon that starts no services, so
that nothing a program asks for on it outlives the bus."""

import contextlib
import os
import subprocess
import tempfile

CONFIG = """<busconfig>
  <type>session</type>
  <listen>unix:path={folder}/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


@contextlib.contextmanager
def private_session_bus():
    """(address, process) of the bus, stopped when the block ends."""
    with tempfile.TemporaryDirectory() as folder:
        config = os.path.join(folder, "session.conf")
        with open(config, "w") as out:
            out.write(CONFIG.format(folder=folder))
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                                "--print-address=1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        try:
            yield bus.stdout.readline().strip(), bus
        finally:
            bus.kill()  # a stopped daemon takes no SIGTERM
            bus.wait(timeout=10)
            bus.stdout.close()

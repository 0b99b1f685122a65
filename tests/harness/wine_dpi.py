"""The screen's dpi under Wine, set as the Wine in use takes it.

Under Wine 8 a window's and a monitor's dpi follow LogPixels
(HKCU\\Control Panel\\Desktop) at once. From Wine 10 on each monitor keeps the
dpi its session's desktop process read from LogPixels when it started: win32u
gives a display source the system dpi as the X11 driver enumerates the
monitors, and GetDpiForWindow and GetDpiForMonitor answer from it, while
GetDpiForSystem and GetDeviceCaps follow LogPixels in each new process;
neither Xft.dpi nor the X screen's size in millimetres plays a part. So
there, as a person restarts Wine after changing the setting, a screen of
another dpi is a Wine session started after LogPixels is set: a prefix of its
own, since the shared session's other programs must not be ended.
"""

import contextlib
import glob
import os
import re
import shutil
import subprocess
import tempfile

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
# The dpi of the shared session's monitor, which it started with.
SESSION_DPI = 96
# The first Wine whose monitors keep the dpi their session started with.
MONITOR_DPI_AT_SESSION_START = 10


def wine_reg(*args):
    subprocess.run(["wine", "reg", *args, "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=False)


def set_wine_dpi(log_pixels):
    if log_pixels == SESSION_DPI:
        wine_reg("delete", DESKTOP_KEY, "/v", "LogPixels")
    else:
        wine_reg("add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(log_pixels))


def wine_major_version():
    """As `wine --version` says it: wine-10.0 (Debian 10.0~repack-6) is 10."""
    said = subprocess.run(["wine", "--version"], capture_output=True, text=True, check=True).stdout
    return int(re.match(r"wine-(\d+)", said).group(1))


@contextlib.contextmanager
def wine_screen_at(log_pixels, own_session=False):
    """LogPixels set for the block, where the Wine in use shows it on its
    monitors too; afterwards the shared session's screen at 96 dpi again.
    own_session: in a session of the block's own whatever the dpi, whose
    desktop process is on the block's display."""
    version = wine_major_version()
    if not own_session and (log_pixels == SESSION_DPI or version < MONITOR_DPI_AT_SESSION_START):
        set_wine_dpi(log_pixels)
        try:
            yield
        finally:
            set_wine_dpi(SESSION_DPI)
        return
    if not own_session:
        print(f"Wine {version}: LogPixels {log_pixels} in a Wine session started after it is set, "
              "as its monitors keep the dpi their session started with")
    with wine_session_of_its_own():
        set_wine_dpi(log_pixels)
        end_wine_session()
        yield


@contextlib.contextmanager
def wine_session_of_its_own():
    """A prefix and session of the block's own, ended and removed afterwards;
    the shared session's programs keep running. Its first Wine program runs
    here, on the shared session's display, which its desktop process keeps."""
    shared = os.environ["WINEPREFIX"]
    work = tempfile.mkdtemp()
    os.environ["WINEPREFIX"] = os.path.join(work, "prefix")
    try:
        subprocess.run(["wine", "cmd", "/c", "exit", "0"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        # Debian's Wine does not read its own Tahoma: where Windows keeps fonts.
        for font in glob.glob("/usr/share/wine/fonts/*.ttf"):
            shutil.copy(font, os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "Fonts"))
        yield
    finally:
        end_wine_session()
        os.environ["WINEPREFIX"] = shared
        shutil.rmtree(work, ignore_errors=True)


def end_wine_session():
    subprocess.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    subprocess.run(["wineserver", "-w"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

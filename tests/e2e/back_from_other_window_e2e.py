"""The way back to the game from a window no screen reader can read (an
xterm, which has no accessibility of its own), under the real Orca on a
desktop started as a user's session starts it (the launcher running, nothing
forcing Qt's accessibility on), Openbox managing the windows: by a click on
the window's title bar, by Alt+Tab (Openbox's own switch), and as a task bar
or a pager asks (_NET_ACTIVE_WINDOW); in English and in Polish.

The window is open first; the player opens the xterm, which takes the focus,
stays a while and comes back, then clicks the xterm, stays and comes back
again. The bar is a GTK 3 window (other_window.py, beside this script) taken
the same way first, on a desktop of its own started the same way. Where Orca
presents it again as it comes back (Orca 48 does: its frame and its focused
button), Orca must present the Duel window again each time: its frame, its
button and the outcome the screen shows, each once. Where Orca says nothing
of the GTK window (Orca 43 does: it heard no input before the xterm took the
focus, so it keeps its place in the window and has nothing new to say), it
must say nothing of Duel either. Either way, Space then rolls, and its
outcome is spoken once; the program says nothing on stderr.

usage: back_from_other_window_e2e.py [--list | --case NAME] PROGRAM
"""

import contextlib
import os
import subprocess
import sys
import time

from harness.a11y_session import AccessibilityBus
from harness.cases import run_table
from harness.orca_session import ORCA_48_WORDS_KEPT, ScreenReader, Session, now
from harness.outcome_words import WORDS, description
from harness.running_program import RunningProgram
from harness.window_manager import Openbox
from harness.x11_session import Xvfb

OTHER_WINDOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "other_window.py")
LOCALES = {"en": "en_US.UTF-8", "pl": "pl_PL.UTF-8"}
BOARD_WORDS = {"en": ("Upper", "Lower"), "pl": ("G\u00f3ra", "D\u00f3\u0142")}
# The button's caption, in either language.
BUTTON = "Generuj duel"
TRIPS = 2
# How long Orca, the programs and their windows may take to start on a loaded
# machine: only a hang outlasts it.
START_PATIENCE = 30.0
# How long Orca may take to present a window that came back, on a loaded
# machine; where it presents none, how long it is listened to for words.
PATIENCE = 10.0
# How long the player stays in the xterm: a person's while. Qt's X11 plugin
# waits 100 ms for the focus to come back before it calls its window
# inactive: a window back sooner was never left, for Qt nor for a screen
# reader (GTK's is, at once).
AWAY = 2.0


def back_by_click(x, wm, window):
    x.click(window, 60, -8)  # the title bar, above the client area


def back_by_keyboard(x, wm, window):
    wm.switch_by_keyboard()


def back_by_task_bar(x, wm, window):
    wm.activate(window)


WAYS = {"by_click": back_by_click, "by_keyboard": back_by_keyboard, "by_task_bar": back_by_task_bar}


class Desktop:
    """One window's private desktop: X, buses, Openbox and Orca, where the
    window opens first, as the game is open before the player opens a
    terminal; the xterm then opens on the first trip away."""

    def __init__(self, come_back):
        self.come_back = come_back
        self.xterm = None

    def __enter__(self):
        self.stack = contextlib.ExitStack()
        try:
            self.x = self.stack.enter_context(Xvfb(width=1024, height=768))
            self.bus = self.stack.enter_context(AccessibilityBus())
            self.wm = self.stack.enter_context(Openbox(self.x))
            self.reader = self.stack.enter_context(ScreenReader(self.x, self.bus, START_PATIENCE))
        except BaseException:
            self.stack.close()
            raise
        return self

    def __exit__(self, *exc):
        self.stack.close()

    def away(self):
        """To the xterm: opened, where it takes the focus as Openbox maps it,
        or clicked."""
        if self.xterm is None:
            # Top left, clear of the windows Openbox centres. Titled for good:
            # a user's prompt (Debian's skeleton .bashrc) retitles an xterm.
            process = subprocess.Popen(["xterm", "-title", "Terminal", "-xrm", "*allowTitleOps: false",
                                        "-geometry", "40x8+0+0"],
                                       env=self.x.environment(), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            self.stack.callback(ended, process)
            self.xterm = self.wm.find_client("Terminal", START_PATIENCE, process)
        else:
            self.x.click(self.xterm, 20, 20)
        self.wm.wait_until_active(self.xterm, START_PATIENCE)

    def round_trip(self, window):
        """To the xterm, AWAY seconds there until Orca is quiet, then window
        taken back; the time it was taken back."""
        self.away()
        time.sleep(AWAY)
        self.reader.quiet(1.0)
        back = now()
        self.come_back(self.x, self.wm, window)
        self.wm.wait_until_active(window)
        return back

    def listen(self, back, heard):
        """What Orca said from back on, once heard held or PATIENCE passed,
        and it fell quiet."""
        try:
            self.reader.wait_for("the window presented again", heard, since=back, timeout=PATIENCE)
        except TimeoutError:
            pass  # what was said is told by the caller
        self.reader.quiet(1.0)
        return [u.text for u in self.reader.spoken(back)]


def ended(process):
    process.terminate()
    process.wait(timeout=10)


def gtk_presented_again(way, checks):
    """Takes the GTK window to the xterm and back TRIPS times; whether Orca
    presented it again each time (the same each time, or the bar is unsure)."""
    with Desktop(way) as desktop:
        env = desktop.bus.environment(desktop.x.environment())
        opened = now()
        with RunningProgram(desktop.x, [sys.executable, OTHER_WINDOW], env, title="Other") as program:
            window = program.window = desktop.wm.find_client("Other", START_PATIENCE, program.process)
            desktop.wm.wait_until_active(window)
            try:
                desktop.reader.wait_for("the GTK window presented", lambda u: "Other" in u.text, since=opened)
            except TimeoutError:
                print(f"Orca spoke: {desktop.reader.spoken()}; the GTK window said on stderr: {program.said!r}")
                raise
            desktop.reader.quiet(1.0)
            presented = []
            for trip in range(TRIPS):
                back = desktop.round_trip(window)
                said = desktop.listen(back, lambda u: "Other button" in u.text)
                presented.append(any("Other" in text for text in said))
                print(f"GTK 3 window, trip {trip + 1}: Orca said {said}")
            program.close(START_PATIENCE)
    checks.that(len(set(presented)) == 1, f"Orca presented the GTK window again on some trips only: {presented}")
    return presented[0]


def board_said(said, lang):
    return [text for text in said if any(word in text for word in BOARD_WORDS[lang])]


def check_press(what, said, wanted, lang, checks):
    """Of the board, the outcome wanted once."""
    board = board_said(said, lang)
    checks.that(board == [wanted], f"{what}: of the board Orca said {board}, wanted {wanted!r} once")


def check_back(what, said, wanted, lang, checks):
    """The frame, the button and the outcome wanted, each once; or, where
    wanted is None, none of them."""
    frame = [text for text in said if "Duel" in text]
    button = [text for text in said if BUTTON in text]
    if wanted is None:
        checks.that(not board_said(said, lang) and not frame and not button,
                    f"{what}: Orca said {said}, where it said nothing of the GTK window")
        return
    check_press(what, said, wanted, lang, checks)
    checks.that(len(frame) == 1 and len(button) == 1,
                f"{what}: Orca said {said}, wanted the frame and the button once each")


def check_way_back(name, program, checks):
    lang = "pl" if name.endswith("_in_polish") else "en"
    way = WAYS[name.removesuffix("_in_polish")]
    words = WORDS[lang]
    try:
        presented = gtk_presented_again(way, checks)
    except (TimeoutError, RuntimeError) as error:
        checks.fail(f"{name}, the GTK 3 window: {error}")
        return
    print(f"{name}: Orca presents a GTK 3 window back from the xterm {'again' if presented else 'with nothing'}")
    with Desktop(way) as desktop:
        reader, session = desktop.reader, None
        try:
            session = Session(desktop.x, desktop.bus, reader, program, LOCALES[lang], START_PATIENCE)
            window = desktop.wm.find_client("Duel", START_PATIENCE, session.program.process)
            desktop.wm.wait_until_active(window)
            first = description(session.board.outcome, words)
            reader.wait_for("the first outcome", lambda u: u.text == first, since=session.started)
            reader.quiet(1.0)
            for trip in range(TRIPS):
                pressed, outcome, spoken = session.press_once("space", words)
                current = description(outcome, words)
                reader.quiet(0.5)
                check_press(f"trip {trip + 1}, Space before it", [u.text for u in reader.spoken(pressed)],
                            current, lang, checks)
                time.sleep(max(0.0, (spoken or pressed) + ORCA_48_WORDS_KEPT - now()))
                back = desktop.round_trip(window)
                said = desktop.listen(back, lambda u: u.text == current)
                print(f"Duel, trip {trip + 1}: Orca said {said}")
                check_back(f"trip {trip + 1}, back", said, current if presented else None, lang, checks)
            pressed, outcome, _ = session.press_once("space", words)
            reader.quiet(1.0)
            check_press("Space after the last trip", [u.text for u in reader.spoken(pressed)],
                        description(outcome, words), lang, checks)
        except (TimeoutError, RuntimeError) as error:
            checks.fail(f"{name}: {error}")
        finally:
            if session is not None:
                said = session.close()
                checks.that(not said, f"{name}: the program said on stderr:\n{said.rstrip()}")
            if checks.failed:
                print("Orca spoke:")
                for utterance in reader.spoken():
                    print(f"  {utterance}")


# The table: each way back a CTest test of its own, in English and in Polish,
# back_from_other_window_end_to_end.NAME.
CASES = [way + suffix for suffix in ("", "_in_polish") for way in WAYS]


if __name__ == "__main__":
    run_table(CASES, lambda name, program, checks: check_way_back(name, program, checks), __doc__)

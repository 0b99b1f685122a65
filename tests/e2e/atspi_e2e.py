"""End to end, as a screen reader meets the program: the real duel program in
a private Xvfb with a private session bus, accessibility bus and AT-SPI
registry, its window read through AT-SPI (pyatspi) and its screen through
screenshots, clicked through X.

usage: atspi_e2e.py [--dpi N] [--lang LOCALE] [--clicks N] PROGRAM

Checks: the window's accessible children in reading order (upper side group by
group, position by position, then the lower side, then the focused button),
each label named after its place and the state the screen shows; after every
click the window's description names the outcome on screen, each label whose
state changed tells its new name once, the others nothing, and the window its
description once. Everything started is ended, and nothing is left in $HOME.
"""

import argparse
import os
import sys
import tempfile
import time

from harness.a11y_session import AccessibilityBus, qt_accessible_environment
from harness.board_reading import GROUPS, POSITIONS, Client, Layout, Screen, marker_origin, scaled
from harness.outcome_words import MARKERS, WORDS, description, marker_name, states
from harness.running_program import RunningProgram
from harness.verdict import Checks, verdict
from harness.x11_session import Xvfb

SOURCE = object()  # an event's value that names its own source


def home_entries():
    """What $HOME and its usual caches hold, by name."""
    home = os.path.expanduser("~")
    entries = set()
    for folder in ("", ".cache", ".config", ".local/share", ".local/state"):
        path = os.path.join(home, folder)
        if os.path.isdir(path):
            entries |= {os.path.join(folder, name) for name in os.listdir(path)}
    return entries


class Told:
    """The name and description changes, the announcements and the focus
    AT-SPI delivers, gathered by pumping the client's main loop."""

    KINDS = ("object:property-change:accessible-name",
             "object:property-change:accessible-description",
             "object:announcement",
             "object:state-changed:focused")

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.pyatspi, self.context = pyatspi, GLib.MainContext.default()
        self.events = []
        for kind in self.KINDS:
            pyatspi.Registry.registerEventListener(self._record, kind)

    def _record(self, event):
        """(kind, index in parent, role, the value the event carries). A screen
        reader speaks that value, not what it might read again later. Qt 6.4
        sends a reference to the source in place of a new name: kept as
        SOURCE when it is one."""
        source = event.source
        value = event.any_data
        try:
            index = source.getIndexInParent()
            role = source.getRole()
            if event.type.startswith("object:state-changed"):
                value = event.detail1
            elif not isinstance(value, str):
                value = SOURCE if value == source else repr(value)
        except Exception:  # gone before we looked
            index, role = -1, None
        self.events.append((event.type, index, role, value))

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.context.pending():
                self.context.iteration(False)
            time.sleep(0.01)

    def take(self, settle):
        """Everything told so far, once nothing more came for settle seconds."""
        count = -1
        while count != len(self.events):
            count = len(self.events)
            self.pump(settle)
        events, self.events = self.events, []
        return events

    def close(self):
        for kind in self.KINDS:
            self.pyatspi.Registry.deregisterEventListener(self._record, kind)


def find_frame(pyatspi, timeout):
    """The program's window as AT-SPI lists it, once it has its children."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "duel":
                for frame in app:
                    if frame is not None and frame.name == "Duel" and frame.childCount == MARKERS + 1:
                        return frame
        time.sleep(0.1)
    raise TimeoutError(f"no accessible window 'Duel' with {MARKERS + 1} children within {timeout} s")


def check_tree(pyatspi, frame, x, window, layout, outcome, words, checks):
    """Reading order, roles, names after what the screen shows, places; the
    button last and focused."""
    left, top = x.origin(window)
    shown = states(outcome)
    for index in range(MARKERS):
        child = frame.getChildAtIndex(index)
        wanted = marker_name(index, shown[index], words)
        checks.that(child.getRole() == pyatspi.ROLE_LABEL and child.name == wanted,
                    f"child {index}: {child.getRoleName()} {child.name!r}, wanted label {wanted!r}")
        side, rest = divmod(index, GROUPS * POSITIONS)
        g, p = divmod(rest, POSITIONS)
        place = tuple(scaled(v, layout.factor) for v in marker_origin(side == 0, g, p))
        extents = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        checks.that((extents.x - left, extents.y - top) == place,
                    f"child {index} at {extents.x - left},{extents.y - top}, wanted {place}")
    button = frame.getChildAtIndex(MARKERS)
    if checks.that(button.getRole() == pyatspi.ROLE_PUSH_BUTTON and button.name == "Generuj duel",
                   f"last child: {button.getRoleName()} {button.name!r}, wanted the button"):
        checks.that(button.getState().contains(pyatspi.STATE_FOCUSED),
                    "the button does not hold the focus")
    checks.that(button.description.rstrip(" ") == description(outcome, words),  # a space tells a repeat
                f"the button describes {button.description!r}, the screen shows {outcome}")
    checks.that(not frame.description,
                f"the window describes {frame.description!r}: opening it would speak it twice")


def check_roll(pyatspi, frame, told, before, after, words, checks):
    """What was told for one roll from outcome before to after."""
    name_events = [(index, text) for kind, index, role, text in told
                   if kind.endswith("accessible-name")]
    # The outcome's words, as the button's description or an announcement.
    descriptions = [(role, text) for kind, _, role, text in told
                    if kind.endswith(("accessible-description", "announcement"))]
    shown_before, shown_after = states(before), states(after)
    changed = [i for i in range(MARKERS) if shown_before[i] != shown_after[i]]
    told_indices = sorted(index for index, _ in name_events)
    checks.that(told_indices == changed,
                f"{before} -> {after}: names told for children {told_indices}, changed were {changed}")
    for index, text in name_events:
        if not 0 <= index < MARKERS:
            continue
        name = frame.getChildAtIndex(index).name
        checks.that(name == marker_name(index, shown_after[index], words),
                    f"child {index} is named {name!r}, the screen shows "
                    f"{marker_name(index, shown_after[index], words)!r}")
        checks.that(text is SOURCE or text == name,
                    f"child {index}'s name change carried {text!r}, its name is {name!r}")
    # Every roll is told, the same outcome again too: the player hears it.
    wanted = description(after, words)
    shown = [(str(role), "a reference" if text is SOURCE else text) for role, text in descriptions]
    # A click that also made the window active brings the button's focus,
    # told after the press: the focus presents the new words, and nothing else
    # tells them.
    focused = [role for kind, _, role, value in told
               if kind.endswith("focused") and value == 1 and role == pyatspi.ROLE_PUSH_BUTTON]
    checks.that(descriptions == [(pyatspi.ROLE_PUSH_BUTTON, wanted)] or (focused and not descriptions),
                f"{before} -> {after}: descriptions and announcements told {shown}, "
                f"wanted the button's {wanted!r} once, with the words, or the button's focus alone")
    button = frame.getChildAtIndex(MARKERS)
    checks.that(button.description == wanted and not frame.description,
                f"after {after} the button describes {button.description!r}, the window "
                f"{frame.description!r}; wanted {wanted!r} and nothing")


def run(args):
    checks = Checks()
    words = WORDS["pl" if args.lang.startswith("pl") else "en"]
    home_before = home_entries()
    last_shot = os.path.join(tempfile.gettempdir(), f"duel-atspi-{os.getpid()}-last.png")
    layout = Layout(args.dpi)
    with Xvfb(width=1024, height=768, dpi=args.dpi) as x, AccessibilityBus() as bus:
        x.set_resource("Xft.dpi", args.dpi)
        os.environ.update(bus.environment())  # this process is the screen reader
        import pyatspi
        told = Told(pyatspi)
        env = qt_accessible_environment(x, bus, LC_ALL=args.lang)
        env.pop("LANGUAGE", None)
        with RunningProgram(x, [args.program], env, stderr=sys.stderr) as program:
            try:
                window = program.find_window(args.timeout)
                frame = find_frame(pyatspi, args.timeout)
                screen = Screen(x, window, layout, args.timeout, last_shot)
                board = screen.wait("a legal board", lambda rows, board: board.legal)
                print(f"first outcome: {board.outcome}")
                check_tree(pyatspi, frame, x, window, layout, board.outcome, words, checks)
                told.take(0.3)  # what start-up told is not a roll's
                client = Client(screen.rows)
                button = (client.left + layout.button[0] + layout.button[2] // 2,
                          client.top + layout.button[1] + layout.button[3] // 2)
                for click in range(args.clicks):
                    before = board.outcome
                    x.click(window, *button)
                    try:
                        board = screen.changed(f"a new board after click {click + 1}")
                    except TimeoutError:
                        print(f"click {click + 1}: the same outcome again, by chance")
                    events = told.take(0.3)
                    print(f"click {click + 1}: {before} -> {board.outcome}; "
                          f"{sum(k.endswith('name') for k, *_ in events)} name changes told")
                    check_roll(pyatspi, frame, events, before, board.outcome, words, checks)
                told.close()
                checks.none_of(program.close_problems(args.timeout))
            except (TimeoutError, RuntimeError) as error:
                checks.fail(str(error))
    left_behind = home_entries() - home_before
    checks.that(not left_behind, f"left in $HOME: {sorted(left_behind)}")
    return verdict(checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--lang", default="C.UTF-8", help="the program's locale, set whole (LC_ALL)")
    parser.add_argument("--clicks", type=int, default=4)
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("program")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

"""The Windows program as a screen reader reads it under Wine: a small MSAA
client in another process reads the window's accessible tree, and what it
reads is checked against what the screen shows.

- The window has one child window, the button; its accessible object has the
  forty labels as children in reading order, then the button, which has the
  focus. Navigation walks them in that order; a hit test at a child's middle
  names that child. Each label's name says its place and state as the screen shows it;
  the button's description, read from its own object, gives the whole outcome; the
  window has none, so that a screen reader speaks the outcome once as it opens.
- A click on each label and on the background, sent through the X server
  where a person's click lands, changes nothing: neither the picture, nor the
  tree, nor the focus.
- Per press (a click, Space, Enter), each label whose state changed tells one
  name change, and the button's own object (its window, OBJID_CLIENT,
  CHILDID_SELF) one description change, which a screen reader speaks while
  the button has the focus. The description read from the event's object as
  the event comes, as a screen reader reads it, holds the outcome shown
  (trimmed of the space no one hears) and differs from the one read at the
  press before: a screen reader passes over a description change to the
  value it last spoke (NVDA compares the two), and the player must hear
  every press, also one that rolled the outcome before again. The test build
  whose every other roll is the one before makes that happen at every other
  press; the picture then stays as it was.

usage: msaa_e2e.py [--list | --case NAME] DUEL.EXE DUEL_REPEATED_ROLLS.EXE MSAA_CLIENT.EXE

Each case names the Unix locale the program runs in (Wine takes the user's
UI language from LC_ALL): pl_PL.UTF-8 must give the Polish words, C.UTF-8
English.
"""

import json
import subprocess
import sys
import time

from harness.cases import chosen
from harness.x11_session import Xvfb
from harness.board_reading import BUTTON, GROUPS, POSITIONS, Client, Layout, Screen, marker_origin
from harness.outcome_words import WORDS, description, marker_name, states
from harness.running_program import RunningProgram
from harness.wine_dpi import set_wine_dpi
from harness.verdict import Checks, verdict

ROLE_SYSTEM_STATICTEXT = 41
ROLE_SYSTEM_PUSHBUTTON = 43
STATE_SYSTEM_FOCUSED = 0x4
LABELS = 2 * GROUPS * POSITIONS
# The table, each case a CTest test of its own (windows_screen_reader.NAME):
# the locale, and whether the program is the build whose every other roll is
# the one before again, with the presses it is given.
CASES = {"in_english": ("C.UTF-8", False), "in_polish": ("pl_PL.UTF-8", False),
         "repeated_outcome_in_english": ("C.UTF-8", True),
         "repeated_outcome_in_polish": ("pl_PL.UTF-8", True)}
PRESSES = {False: 3, True: 6}
# A press is a click on the button, Space or Enter, in turn.
PRESS_KINDS = ("click", "space", "Return")

class Reader:
    """The MSAA client, run under Wine beside the program."""

    def __init__(self, client_exe, env):
        self.command = ["wine", client_exe]
        self.env = env

    def tree(self):
        done = subprocess.run(self.command + ["tree"], env=self.env, capture_output=True,
                              timeout=60, check=False)
        if done.returncode != 0:
            raise RuntimeError(f"the MSAA client failed: {done.stderr.decode(errors='replace')}")
        return json.loads(done.stdout.decode("utf-8"))

    def listen(self, milliseconds):
        """A client listening for change events until the description
        changes, or for milliseconds; returns once it is ready."""
        listener = subprocess.Popen(self.command + ["events", str(milliseconds)], env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready = listener.stdout.readline().decode().strip()
        if ready != "ready":
            listener.kill()
            raise RuntimeError(f"the event listener did not start: {ready!r}")
        return listener

    @staticmethod
    def heard(listener):
        out, err = listener.communicate(timeout=60)
        if listener.returncode != 0:
            raise RuntimeError(f"the event listener failed with {listener.returncode}: "
                               f"{err.decode(errors='replace')}")
        return json.loads(out.decode("utf-8"))


def check_tree(tree, board, words, client_origin, when, checks):
    def that(holds, text):
        return checks.that(holds, f"{when}: {text}")

    if not that("?" not in board, f"an illegal board on screen: {board}"):
        return
    described = description(board, words)
    that(tree["window"]["name"] == "Duel", f"the window's name is {tree['window']['name']!r}")
    that(not tree["window"]["description"],
         f"the window describes {tree['window']['description']!r}: opening it would speak the outcome twice")
    that(tree["childWindows"] == [{"class": "Button", "text": "Generuj duel"}],
         f"child windows {tree['childWindows']}, not the button alone")
    children = tree["children"]
    if not that(len(children) == LABELS + 1, f"{len(children)} accessible children, not {LABELS + 1}"):
        return
    names = [child["name"] for child in children[:LABELS]]
    shown = [marker_name(i, changed, words) for i, changed in enumerate(states(board))]
    for i, (name, wanted) in enumerate(zip(names, shown)):
        that(name == wanted, f"child {i + 1} is {name!r}, the screen shows {wanted!r}")
    for i, child in enumerate(children[:LABELS]):
        side, rest = divmod(i, GROUPS * POSITIONS)
        left, top = marker_origin(side == 0, *divmod(rest, POSITIONS))
        place = (client_origin[0] + left, client_origin[1] + top)
        that(child["role"] == ROLE_SYSTEM_STATICTEXT and not child["ownObject"],
             f"child {i + 1} is not static text without an object of its own: {child}")
        that(tuple(child["location"][:2]) == place and min(child["location"][2:]) > 0,
             f"child {i + 1} is at {child['location']}, its glyph at {place}")
        that(child["windowAtCentre"] == "the window",
             f"a click on child {i + 1} lands on {child['windowAtCentre']}")
    navigation = [tree["firstChild"]] + [child["next"] for child in children]
    wanted = list(range(1, LABELS + 1)) + ["object", None]
    that(navigation == wanted, f"navigating from the first child to the last reads {navigation}, not {wanted}")
    hits = [child["hitAtCentre"] for child in children]
    that(hits == list(range(1, LABELS + 1)) + ["object"], f"hit tests at the children's centres name {hits}")
    button = children[LABELS]
    that(button["ownObject"] and button["role"] == ROLE_SYSTEM_PUSHBUTTON and button["name"] == "Generuj duel",
         f"the last child is not the button's own object: {button}")
    that(button["state"] & STATE_SYSTEM_FOCUSED, f"the button is not focused (state {button['state']:#x})")
    focus = tree["focus"]
    that(focus is not None and focus["name"] == "Generuj duel" and focus["role"] == ROLE_SYSTEM_PUSHBUTTON,
         f"the window's focus is {focus}, not the button")
    for reader, seen in (("the last child", button), ("the button's window", tree["buttonObject"])):
        # The same outcome again is told with a space at its end put on or
        # taken off, which no one hears.
        that(seen is not None and seen["description"].rstrip(" ") == described,
             f"the button read through {reader} describes {seen and seen['description']!r}")


def check_events(events, before, after, when, checks):
    """One name change per label whose name changed, one description change for
    the button's own object, every roll."""
    changed = [i + 1 for i in range(LABELS)
               if before["children"][i]["name"] != after["children"][i]["name"]]
    told = sorted(event["child"] for event in events if event["event"] == "name")
    checks.that(told == changed, f"{when}: name changes told for {told}, the names changed for {changed}")
    descriptions = [(event["window"], event["child"]) for event in events
                    if event["event"] == "description"]
    checks.that(descriptions == [("button", 0)],
                f"{when}: description changes told for {descriptions} (window, child), "
                f"not once for the button itself")
    print(f"{when}: {len(told)} name changes, description changes for {descriptions}")


def check_told(events, before, board, words, when, checks):
    """The description read as its one change came: the outcome shown, and a
    value other than the one read at the press before. Returns it."""
    read = [event["description"] for event in events if event["event"] == "description"]
    if not checks.that(len(read) == 1 and read[0] is not None,
                       f"{when}: the description read at its changes is {read}, not one value"):
        return before
    told = read[0]
    print(f"{when}: read at the description's change: {told!r}")
    checks.that(told.rstrip(" ") == description(board, words),
                f"{when}: the description read at its change is {told!r}, the screen shows {board}")
    checks.that(told != before,
                f"{when}: the description read at its change is {told!r}, as at the press before: "
                f"a screen reader passes over it")
    return told


# A place in the client area with no label and no button.
BACKGROUND = (250, 100)


def click_labels(x, window, tree, client_origin):
    """A person's click at the middle of every label and on the background,
    through the X server."""
    left, top = x.origin(window)
    places = [(cx + width // 2, cy + height // 2)
              for cx, cy, width, height in (child["location"] for child in tree["children"][:LABELS])]
    places.append((client_origin[0] + BACKGROUND[0], client_origin[1] + BACKGROUND[1]))
    for px, py in places:
        x.click(window, px - left, py - top)


def press(x, window, kind, button):
    if kind == "click":
        x.click(window, *button)
    else:
        x.press(kind)


def run_case(name, program, client_exe, checks):
    locale, repeating = CASES[name]
    words = WORDS["pl" if locale.startswith("pl") else "en"]
    set_wine_dpi(96)
    with Xvfb() as x, RunningProgram(x, ["wine", program], x.environment(LC_ALL=locale),
                                     stderr=sys.stderr) as running:
        reader = Reader(client_exe, x.environment(LC_ALL="C.UTF-8"))
        window = running.find_window(30)
        screen = Screen(x, window, Layout(96), 30, f"duel-msaa-{name}-last.png")
        board = screen.wait("the first whole board", lambda rows, board: board.legal).outcome
        rows = screen.rows
        client = Client(rows)
        left, top = x.origin(window)
        origin = (left + client.left, top + client.top)
        tree = reader.tree()
        told = tree["buttonObject"]["description"]
        print(f"first outcome: {board}; the button reads {told!r}")
        check_tree(tree, board, words, origin, "first outcome", checks)

        click_labels(x, window, tree, origin)
        time.sleep(0.5)
        checks.that(x.screenshot(window)[2] == rows,
                    "a click on the labels or the background changed the picture")
        check_tree(reader.tree(), board, words, origin, "after clicking every label and the background",
                   checks)

        button = (client.left + BUTTON[0] + BUTTON[2] // 2, client.top + BUTTON[1] + BUTTON[3] // 2)
        for number in range(PRESSES[repeating]):
            kind = PRESS_KINDS[number % len(PRESS_KINDS)]
            when = f"press {number + 1} ({kind})"
            # In the test build every odd press rolls the outcome before again.
            again = repeating and number % 2 == 0
            before = screen.board_pixels(screen.rows)
            listener = reader.listen(15000)
            press(x, window, kind, button)
            if again:
                events = reader.heard(listener)
                shown = screen.wait(f"the board after {when}", lambda rows, board: board.legal)
                checks.that(screen.board_pixels(screen.rows) == before,
                            f"{when}: the test build rolled {shown.outcome}, not the one before again")
            else:
                try:
                    shown = screen.changed(f"the board after {when}", screen.press_wait)
                except TimeoutError:  # the events still tell whether the press rolled
                    shown = screen.read(screen.rows)
                    print(f"{when}: the same outcome again, by chance")
                events = reader.heard(listener)
            board = shown.outcome
            after = reader.tree()
            print(f"{when}: {board}{', the one before again' if again else ''}; "
                  f"the button reads {after['buttonObject']['description']!r}")
            check_tree(after, board, words, origin, when, checks)
            check_events(events, tree, after, when, checks)
            told = check_told(events, told, board, words, when, checks)
            tree = after

        checks.none_of(running.close_problems(15), f"{name}: ")


def main():
    names, arguments = chosen(CASES)
    if len(arguments) != 3:
        sys.exit(__doc__)
    program, repeating_program, client_exe = arguments
    checks = Checks()
    for name in names:
        try:
            run_case(name, repeating_program if CASES[name][1] else program, client_exe, checks)
        except (TimeoutError, RuntimeError) as error:
            checks.fail(f"{name}: {error}")
    return verdict(checks)


if __name__ == "__main__":
    sys.exit(main())

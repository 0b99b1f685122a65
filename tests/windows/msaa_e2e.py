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
- Per roll, each label whose state changed tells one name change, and the
  button's own object (its window, OBJID_CLIENT, CHILDID_SELF) one description
  change, which a screen reader speaks while the button has the focus.

usage: msaa_e2e.py --locale LOCALE DUEL.EXE MSAA_CLIENT.EXE

LOCALE is the Unix locale the program runs in (Wine takes the user's UI
language from LC_ALL): pl_PL.UTF-8 must give the Polish words, C.UTF-8 English.
"""

import argparse
import json
import subprocess
import sys
import time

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
ROLLS = 3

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


def run(args):
    checks = Checks()
    words = WORDS["pl" if args.locale.startswith("pl") else "en"]
    set_wine_dpi(96)
    with Xvfb() as x, RunningProgram(x, ["wine", args.program], x.environment(LC_ALL=args.locale),
                                     stderr=sys.stderr) as running:
        reader = Reader(args.client, x.environment(LC_ALL="C.UTF-8"))
        window = running.find_window(30)
        screen = Screen(x, window, Layout(96), 30, args.last_shot)
        board = screen.wait("the first whole board", lambda rows, board: board.legal).outcome
        rows = screen.rows
        client = Client(rows)
        left, top = x.origin(window)
        origin = (left + client.left, top + client.top)
        tree = reader.tree()
        print(f"first outcome: {board}; the button reads {tree['buttonObject']['description']!r}")
        check_tree(tree, board, words, origin, "first outcome", checks)

        click_labels(x, window, tree, origin)
        time.sleep(0.5)
        checks.that(x.screenshot(window)[2] == rows,
                    "a click on the labels or the background changed the picture")
        check_tree(reader.tree(), board, words, origin, "after clicking every label and the background",
                   checks)

        button = (client.left + BUTTON[0] + BUTTON[2] // 2, client.top + BUTTON[1] + BUTTON[3] // 2)
        for roll in range(1, ROLLS + 1):
            listener = reader.listen(15000)
            x.click(window, *button)
            try:
                board = screen.changed(f"the board after roll {roll}").outcome
            except TimeoutError:  # the events still tell whether the click rolled
                print(f"roll {roll}: the same outcome again, by chance")
            events = reader.heard(listener)
            after = reader.tree()
            when = f"roll {roll}"
            print(f"{when}: {board}; the button reads {after['buttonObject']['description']!r}")
            check_tree(after, board, words, origin, when, checks)
            check_events(events, tree, after, when, checks)
            tree = after

        checks.none_of(running.close_problems(15))
    return verdict(checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--locale", required=True)
    parser.add_argument("--last-shot", default="duel-msaa-last.png",
                        help="where the last screenshot goes when a wait times out")
    parser.add_argument("program")
    parser.add_argument("client")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

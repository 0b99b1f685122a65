"""End to end: the real duel program in a private Xvfb, looked at through
screenshots, clicked and typed at, then closed like a person closes it.

usage: duel_e2e.py [--wine] [--dpi N] [--wrapper CMD] [--timeout S] [--env NAME=VALUE]
                   [--xft-dpi N] PROGRAM [SCREENSHOT.png]

--wine runs a Windows PROGRAM under Wine (WINEPREFIX must be ready);
--dpi N makes the screen N dots per inch: Xft.dpi for Qt, LogPixels for Wine;
--wrapper CMD starts the program through CMD (e.g. "valgrind -q"), a slow start;
--timeout S is how long a person waits for the window and for each change;
--env NAME=VALUE sets a variable for the program (again for more);
--xft-dpi N sets Xft.dpi apart from --dpi (for a dpi the program takes elsewhere).
--button-frame N is the button's frame in pixels, that the caption stays inside
(one pixel at the scale unless told);
--button-face PROGRAM prints the system's button face as "R G B" (run under
Wine with --wine), which the window's background must be;
--other-window COMMAND (a program and its arguments, as a shell splits them)
opens another window, titled "Plain", which is made active before the Duel
window is clicked back;
--log-pixels N sets Wine's LogPixels to N apart from --dpi: a setting no
screen can have, which the program takes as 96 and says so in one line;
--window-manager runs the window under Openbox, as a desktop has one: the
icon and title the window carries when it is first mapped, the icon in the
title bar, and the focus handed back through the window manager's protocol.

Under Wine the prefix's keyboard cues are Windows' default (hidden until the
keyboard is used), so the first paint shows no focus rectangle.

What the window should look like follows the screen: below 144 dpi places and
sizes are plain pixels and the font is 8 points; from 144 dpi on everything
grows by dpi / 96. Every screenshot is read at that scale.
"""

import argparse
import contextlib
import os
import shlex
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xutil
from Xlib.X import CurrentTime as Xlib_CurrentTime, RevertToParent as Xlib_RevertToParent

from harness.board_reading import (GROUPS, NAMED_COLOURS, POSITIONS, Client, Layout, Screen, check_button, dotted_rows,
                           foreign_pixels, hue, scaled)
from harness.running_program import RunningProgram
from harness.x11_session import Xvfb, save_png
from harness.verdict import Checks, verdict
from harness.wine_dpi import DESKTOP_KEY, wine_reg, wine_screen_at
from harness.first_map import FirstMap
from harness.window_icons import icon_pixmap_image, net_wm_icons, program_icon, program_icon_sizes
from harness.window_manager import Openbox, frame_of

# Windows' own default: keyboard cues (focus rectangles, access keys) hidden
# until the keyboard is used. Wine's default prefix shows them always.
WINDOWS_USER_PREFERENCES = "9e1e078012000000"
# What the program says of a dpi no screen has.
UNUSABLE_DPI_LINE = "is no screen's dots per inch"


def set_wine_keyboard_cues(windows_default):
    if windows_default:
        wine_reg("add", DESKTOP_KEY, "/v", "UserPreferencesMask", "/t", "REG_BINARY",
                 "/d", WINDOWS_USER_PREFERENCES)
    else:
        wine_reg("delete", DESKTOP_KEY, "/v", "UserPreferencesMask")


def system_button_face(args, x):
    """The button face as the system under test reports it."""
    command = (["wine"] if args.wine else []) + [args.button_face]
    words = subprocess.run(command, env=x.environment(), capture_output=True, text=True,
                           timeout=args.timeout, check=True).stdout.split()
    return tuple(int(word) for word in words[:3])


def check_first_look(screen, args, started, checks):
    """The window as first shown: its size, board, markers and button."""
    board = screen.wait("a window whose board reads legal", lambda rows, board: board.legal)
    layout = screen.layout
    client = Client(screen.rows)
    checks.that(client.size == layout.client,
                f"client area is {client.size[0]} x {client.size[1]}, "
                f"not {layout.client[0]} x {layout.client[1]} at {args.dpi} dpi")
    if args.screenshot:
        save_png(args.screenshot, *screen.x.screenshot(screen.window))
    print(f"first outcome, {time.monotonic() - started:.1f} s after the start: {board.outcome}; "
          f"tallest glyph {board.tallest} px "
          f"for a {layout.font} px font at {args.dpi} dpi (factor {layout.factor:g})")
    checks.none_of(board.problems)
    if args.button_face:
        face = system_button_face(args, screen.x)
        checks.that(client.background == face,
                    f"background {client.background}, not the system's button face {face}")
    board_area = (0, 0, min(layout.client[0], client.size[0]), min(layout.button[1] - 1, client.size[1]))
    foreign = list(foreign_pixels(client, board_area))
    (fx, fy), pixel = foreign[0] if foreign else ((0, 0), None)
    checks.that(not foreign, f"{len(foreign)} pixels of the board area are neither the background "
                f"{client.background} nor a named colour nor a blend of the two, "
                f"the first {pixel} at {fx},{fy}")
    if client.size == layout.client:
        checks.none_of(check_button(client, layout, args.button_frame))
        if args.wine:
            dotted = dotted_rows(client, layout.button)
            checks.that(not dotted, f"a dotted focus rectangle on the first paint (rows {dotted}), "
                        "before any key was pressed")
    if args.min_glyph:
        checks.that(board.tallest >= args.min_glyph,
                    f"glyphs {board.tallest} px tall, expected at least {args.min_glyph} at {args.dpi} dpi")
    return client


def background_point(layout):
    """A point of the client area where no control is, at the right edge
    between the board's two rows of groups."""
    return scaled(250, layout.factor), scaled(60, layout.factor)


def check_presses_on_labels(screen, client, checks):
    """A mouse press on every marker reaches nothing: the board stays as it
    was, and the button keeps the focus, so Space still rolls."""
    # The window shows the button's focus once it is active, a paint that can
    # come well after the first on a slow start; without a window manager Wine
    # makes it active only when it is clicked. A key reaches the button only
    # after that, and the board it rolls is painted after it: from then on
    # nothing should change unasked.
    background = background_point(screen.layout)
    screen.x.click(screen.window, client.left + background[0], client.top + background[1])
    rolled = checks.runs(lambda: screen.rolled("a click on the background, then Space",
                                               lambda: screen.x.press("space")),
                         "Space after a click on the background changed nothing, pressed twice: the "
                         "press took the focus from the button, or the window takes no keys", TimeoutError)
    if rolled is None:
        return
    before = screen.rows
    for upper in (True, False):
        for g in range(GROUPS):
            for p in range(POSITIONS):
                left, top, width, height = screen.layout.marker_box(upper, g, p)
                screen.x.click(screen.window, client.left + left + width // 2, client.top + top + height // 2)
    # Nothing should come; give a press time to show what it did.
    time.sleep(screen.timeout / 120)
    after = screen.x.screenshot(screen.window)[2]
    shots = []
    if after != before:
        for when, rows in (("before", before), ("after", after)):
            shots.append(screen.last_shot.removesuffix("-last.png") + f"-{when}-presses.png")
            save_png(shots[-1], len(rows[0]), len(rows), rows)
    checks.that(not shots,
                f"pressing the mouse on the markers changed the window (screenshots {', '.join(shots)})")
    rolled = checks.runs(lambda: screen.rolled("Space", lambda: screen.x.press("space")),
                         "the button lost the focus to a press on a marker", TimeoutError)
    if rolled is not None:
        print(f"after 40 presses on markers, then Space: {rolled.outcome}")


def check_reactivation(screen, client, args, checks):
    """Another window is made active (under Wine a second one of the
    program's own process, which Wine activates in turn as another program's),
    then the Duel window is clicked back on its background, where no control
    is: the button has the focus again, so Space rolls, and the keyboard has
    now shown the focus rectangle."""
    x, layout = screen.x, screen.layout
    command = (["wine"] if args.wine else []) + args.other_window
    other = RunningProgram(x, command, stderr=sys.stderr).start()
    try:
        # The command may have the window opened by another process, and end first.
        window = x.find_window("Plain", timeout=args.timeout)
        time.sleep(0.3)  # mapped, then shown
        # Each made active by a click, with the X focus a window manager gives.
        x.display.set_input_focus(window, Xlib_RevertToParent, Xlib_CurrentTime)
        x.click(window, 20, 20)
        time.sleep(0.5)
        x.display.set_input_focus(screen.window, Xlib_RevertToParent, Xlib_CurrentTime)
        background = background_point(layout)
        x.click(screen.window, client.left + background[0], client.top + background[1])
        time.sleep(0.3)
        rolled = checks.runs(lambda: screen.rolled("Space", lambda: x.press("space")),
                             "the button did not get the focus back when the window was activated "
                             "again", TimeoutError)
        if rolled is None:
            return
        print("another window made active, the Duel window clicked back on its background, then Space: "
              f"{rolled.outcome}")
        checks.that(dotted_rows(Client(screen.rows), layout.button),
                    "no focus rectangle on the button once the keyboard was used")
        x.close(window)
        code = other.wait(args.timeout)
        if checks.that(code is not None, f"the other window: {shlex.join(args.other_window)} did not "
                       f"end within {args.timeout:g} s of its window's close"):
            checks.that(code == 0, f"{shlex.join(args.other_window)} ended with {code}")
    except (TimeoutError, RuntimeError) as error:
        checks.fail(f"the other window: {error}")
    finally:
        other.reap()


# Mean colour difference (0..255 a channel) within which an icon image is the
# program's own: Wine and Qt hand on its pixels unchanged.
ICON_LIKENESS = 8


def icon_sizes_for(args):
    """The sizes of the window's icons at the screen's dpi: Wine's small and
    large icon metrics grow with LogPixels; Qt scales from 144 dpi on."""
    factor = args.dpi / 96 if args.wine or args.dpi >= 144 else 1
    return {round(16 * factor), round(32 * factor)}


def check_icon_at_map(watcher, x, window, args, checks):
    """The program's icon at the sizes of the dpi on the window from the
    moment it was asked to be mapped (_NET_WM_ICON, and the WM_HINTS pixmap
    where the window has one)."""
    at_map = watcher.at_map(window)
    checks.that(at_map or watcher.changed_after_map(window),
                "the window was never asked to be mapped with an icon, as the X server recorded it")
    images = net_wm_icons(at_map.get("_NET_WM_ICON", []))
    sizes = {image.size[0] for image in images}
    print(f"_NET_WM_ICON when the window was mapped: {sorted(image.size for image in images)}")
    missing = icon_sizes_for(args) - sizes
    checks.that(not missing, f"when mapped, the window's _NET_WM_ICON has {sorted(sizes)} px icons, "
                f"not the {sorted(missing)} px that {args.dpi} dpi calls for")
    for image in images:
        size = image.size[0]
        if checks.that(image.size[0] == image.size[1] and size in program_icon_sizes(),
                       f"when mapped, a {image.size} icon that is not one of the program's"):
            difference = image.differs_from(program_icon(size))
            checks.that(difference <= ICON_LIKENESS, f"when mapped, the {size} px icon is not the "
                        f"program's (colours {difference:.0f} apart)")
    pixmap = icon_pixmap_image(x.display, at_map.get("WM_HINTS", []))
    if args.wine:
        checks.that(pixmap is not None, "when mapped, the window's WM_HINTS carry no icon pixmap")
    if pixmap is not None and checks.that(not isinstance(pixmap, str),
                                          f"when mapped, the window's WM_HINTS icon: {pixmap}"):
        print(f"WM_HINTS icon pixmap when the window was mapped: {pixmap.size}")
        size = pixmap.size[0]
        checks.that(size in program_icon_sizes()
                    and pixmap.differs_from(program_icon(size), opaque_only=True) <= ICON_LIKENESS,
                    f"when mapped, the WM_HINTS icon pixmap ({pixmap.size}) is not the program's")


def check_icon_kept(watcher, window, checks):
    """No other icon replaced the one the window was mapped with, all through
    the run: a late one lands within milliseconds of the first show."""
    changes = watcher.changed_after_map(window)
    told = ", ".join(f"{name} ({changes.count(name)} x)" for name in sorted(set(changes)))
    checks.that(not changes, f"the window's icons changed after the window was asked to be mapped: {told}")


def check_title(x, window, checks):
    """The title the window manager shows: the window's names."""
    utf8 = x.display.intern_atom("UTF8_STRING")
    net_name = window.get_full_property(x.display.intern_atom("_NET_WM_NAME"), utf8)
    names = {"WM_NAME": window.get_wm_name(), "_NET_WM_NAME": net_name.value.decode() if net_name else None}
    for name, value in names.items():
        checks.that(value == "Duel", f"the window's {name} is {value!r}, not 'Duel'")


def title_bar(x, window):
    """The frame around the window, and (width, height, rows) of its title
    bar: the frame's part above the client area."""
    frame = frame_of(x.display, window)
    geometry = frame.get_geometry()
    top = window.translate_coords(frame, 0, 0)
    height = -top.y
    left, up = x.origin(frame)
    image = x.display.screen().root.get_image(left, up, geometry.width, height, X.ZPixmap, 0xFFFFFFFF).data
    stride = geometry.width * 4
    rows = [[(image[i + 2], image[i + 1], image[i]) for i in range(r * stride, (r + 1) * stride, 4)]
            for r in range(height)]
    return frame, (geometry.width, height, rows)


def check_title_bar_icon(x, window, args, checks):
    """The icon Openbox draws at the title bar's left end shows the program's
    markers: blue, red and green, which no default icon has together."""
    _, (width, height, rows) = title_bar(x, window)
    if args.screenshot:
        save_png(args.screenshot.removesuffix(".png") + "-title-bar.png", width, height, rows)
    corner = [pixel for row in rows for pixel in row[:height]]
    seen = {name for name, colour in NAMED_COLOURS.items() for pixel in corner
            if max(abs(a - b) for a, b in zip(pixel, colour)) < 80 and hue(pixel) == name}
    print(f"title bar {width} x {height} px; marker colours in its icon: {sorted(seen)}")
    checks.that(seen == set(NAMED_COLOURS),
                f"the title bar's icon shows {sorted(seen) or 'none'} of the program's marker "
                "colours (blue, green, red): not the program's icon")


def wait_active(wm, window, timeout):
    """Whether the window manager names window the active one within timeout."""
    deadline = time.monotonic() + timeout
    while wm.active_window() != window.id:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def open_other_client_window(x):
    """A window of another X client (the test's own connection), placed
    where it covers none of the Duel window."""
    screen = x.display.screen()
    width, height = 200, 100
    left, top = x.size[0] - width - 20, x.size[1] - height - 20
    other = screen.root.create_window(left, top, width, height, 0, screen.root_depth,
                                      background_pixel=screen.white_pixel)
    other.set_wm_name("Other")
    other.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=left, y=top, width=width, height=height)
    other.set_wm_protocols([x.display.intern_atom("WM_DELETE_WINDOW")])
    other.map()
    x.display.sync()
    return other


def click_title_bar(x, window):
    """A click in the middle of the title bar of the frame the window has now:
    the window manager may have framed it anew since (a frame found earlier
    was gone once under Wine 10)."""
    frame, (width, height, _) = title_bar(x, window)
    x.click(frame, width // 2, height // 2)


def check_focus_handed_back(screen, wm, args, checks):
    """Another X client's window is made active, then the Duel window again
    through the window manager: as a task bar asks, with _NET_ACTIVE_WINDOW,
    and by a click on its title bar. Each time the window manager hands the
    focus over its own way (WM_TAKE_FOCUS, as Wine's and Qt's windows ask),
    and the button has it back, so Space, then Enter, rolls."""
    x, window = screen.x, screen.window
    other = open_other_client_window(x)
    ways = [("through _NET_ACTIVE_WINDOW", "space", lambda: wm.activate(window)),
            ("by a click on its title bar", "Return", lambda: click_title_bar(x, window))]
    try:
        for how, key, bring_back in ways:
            wm.activate(other)
            if not checks.that(wait_active(wm, other, args.timeout),
                               "Openbox did not make the other client's window active"):
                return
            bring_back()
            if not checks.that(wait_active(wm, window, args.timeout),
                               f"the Duel window did not become active again {how}"):
                continue
            rolled = checks.runs(lambda: screen.rolled(key, lambda: x.press(key)),
                                 "the button did not get the focus back when the window was made "
                                 f"active again {how}", TimeoutError)
            if rolled is not None:
                print(f"another client's window made active, the Duel window again {how}, then {key}: "
                      f"{rolled.outcome}")
    finally:
        other.destroy()
        x.display.sync()


def check_clicks_and_keys(screen, client, checks):
    layout = screen.layout
    button = (client.left + layout.button[0] + layout.button[2] // 2,
              client.top + layout.button[1] + layout.button[3] // 2)
    actions = [("click", lambda: screen.x.click(screen.window, *button))] * 3 + [
        ("Space", lambda: screen.x.press("space")), ("Return", lambda: screen.x.press("Return")),
        ("click", lambda: screen.x.click(screen.window, *button))]
    for name, act in actions:
        board = checks.runs(lambda: screen.rolled(name, act), f"{name} changed nothing, pressed twice",
                            TimeoutError)
        if board is not None:
            print(f"after {name}: {board.outcome}")
            checks.none_of(board.problems)


def run(args):
    checks = Checks()
    command = shlex.split(args.wrapper) + (["wine", args.program] if args.wine else [args.program])
    last_shot = (args.screenshot or os.path.join(tempfile.gettempdir(), "duel-e2e.png"))
    last_shot = last_shot.removesuffix(".png") + "-last.png"
    # Under a window manager, Wine 10 ends the program with BadWindow when
    # another client's window is made active while Wine's desktop process is
    # on another display, as the shared session's is.
    screen_at = (wine_screen_at(args.dpi if args.log_pixels is None else args.log_pixels,
                                own_session=args.window_manager) if args.wine
                 else contextlib.nullcontext())
    # A Wine session of the run's own ends while its display is still there.
    with contextlib.ExitStack() as stack:
        x = stack.enter_context(Xvfb(width=1024, height=768, dpi=args.dpi))
        stack.enter_context(screen_at)
        wm = stack.enter_context(Openbox(x)) if args.window_manager else None
        watcher = stack.enter_context(FirstMap(x)) if wm else None
        if args.wine:
            set_wine_keyboard_cues(windows_default=True)
        else:
            x.set_resource("Xft.dpi", args.xft_dpi or args.dpi)
        extra = dict(setting.split("=", 1) for setting in args.env)
        started = time.monotonic()
        program = RunningProgram(x, command, x.environment(**extra)).start()
        try:
            window = program.find_window(args.timeout)
            screen = Screen(x, window, Layout(args.dpi), args.timeout, last_shot)
            client = check_first_look(screen, args, started, checks)
            if wm:
                check_icon_at_map(watcher, x, window, args, checks)
                check_title(x, window, checks)
                check_title_bar_icon(x, window, args, checks)
            check_presses_on_labels(screen, client, checks)
            if wm:
                check_focus_handed_back(screen, wm, args, checks)
            if args.other_window:
                check_reactivation(screen, client, args, checks)
            check_clicks_and_keys(screen, client, checks)
            if wm:
                check_icon_kept(watcher, window, checks)
            checks.none_of(program.close_problems(args.timeout))
        except (TimeoutError, RuntimeError, subprocess.TimeoutExpired) as error:
            checks.fail(str(error))
        finally:
            program.reap()
            if args.wine:
                set_wine_keyboard_cues(windows_default=False)
    said = program.said
    sys.stderr.write(said)
    if args.wine:
        checks.none_of(check_dpi_line(said, args.log_pixels))
    return verdict(checks)


def check_dpi_line(said, log_pixels):
    """One line about a dpi no screen can have when the setting is such, none
    otherwise (Wine itself takes LogPixels 0 as 96)."""
    lines = [line for line in said.splitlines() if UNUSABLE_DPI_LINE in line]
    unusable = log_pixels is not None and not 48 <= log_pixels <= 960 and log_pixels != 0
    if unusable and len(lines) != 1:
        return [f"LogPixels {log_pixels}: {len(lines)} lines saying the dpi is taken as 96, not one"]
    if not unusable and lines:
        return [f"a dpi line where the setting is a screen's: {lines}"]
    if lines:
        print(f"LogPixels {log_pixels}: {lines[0]}")
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--wrapper", default="", help="command that starts the program, e.g. 'valgrind -q'")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds to wait for each sight")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--xft-dpi", default="", help="Xft.dpi, when not the --dpi (any text)")
    parser.add_argument("--min-glyph", type=int, default=0, help="least ink height of a glyph, in pixels")
    parser.add_argument("--button-frame", type=int, help="the button's frame in pixels, where the "
                        "toolkit draws it otherwise than one pixel at the scale")
    parser.add_argument("--button-face", help="program printing the system's button face as R G B")
    parser.add_argument("--other-window", type=shlex.split, help="command opening another window "
                        "titled Plain, made active in turn with the program's")
    parser.add_argument("--log-pixels", type=lambda text: int(text, 0),
                        help="Wine's LogPixels, when not the --dpi")
    parser.add_argument("--window-manager", action="store_true", help="under Openbox, with the checks "
                        "of what it shows and of the focus it hands back")
    parser.add_argument("program")
    parser.add_argument("screenshot", nargs="?")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

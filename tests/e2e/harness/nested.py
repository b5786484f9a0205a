"""A Wayland compositor, mutter or kwin_wayland, nested in a private Xvfb,
and wixa on it, as its player sees and handles it.

The compositor's output is a window at 0,0 of the X server. No X tool
reaches a Wayland client, and the compositor tells no client where its
windows are: everything is read off screenshots of that output, and the
pointer and keys that xdotool sends the X server reach the compositor.

The pointer and keys here come from xdotool. Sent at once through XTest,
a press reached nested mutter's client where the pointer had been before
the move that came with it: mutter takes the pointer's new place at its
next frame. A click on mutter waits for the pointer drawn at its new place
before it presses.
"""

import re
import subprocess
from pathlib import Path

from . import servers
from .form import BOARD_BACKGROUND, BLACK, BLUE, FORM, LIME, NAVY, WHITE, YELLOW
from .processes import Stoppable, die_with_parent, wait_for
from .screenshots import Shot
from .session import Screen
from .xclient import Display

SCREEN = (1400, 1100)  # the X server; the compositor's output is 1280 x 1024 of it
OUTPUT = (1280, 1024)
PARKED = (str(OUTPUT[0] - 1), str(OUTPUT[1] - 1))  # the pointer's corner, off every window
# What the board picture may show under no notice: background, watermark,
# grid, discs, markers and the keyboard cursor.
BOARD_COLOURS = {BLUE, NAVY, BLACK, LIME, WHITE, YELLOW}


class NestedSession(Screen):
    """mutter or kwin_wayland nested in a private Xvfb, with wixa on it.

    Entered, the servers run and `desktop` is a picture of the empty
    output; launch() starts wixa with the environment a desktop session
    gives its programs. With `gnome_session` mutter runs its Xwayland, as
    GNOME's own session does, and wixa gets what GNOME's menu gives a
    program: no platform forced. With `fake_input` KWin takes touches
    from the test (harness.kwin_touch)."""

    def __init__(self, wixa, out, name, compositor, gnome_session=False, fake_input=False):
        self.wixa, self.out, self.name = wixa, Path(out), name
        self.compositor, self.gnome_session, self.fake_input = compositor, gnome_session, fake_input
        self.pointer = None  # where the pointer was last sent, as far as known
        self.running = []

    def __enter__(self):
        # Only this session's own files from an earlier run: those of
        # another ("mutter-wayland-maximised-…" also starts with
        # "mutter-wayland-") may be in use by a test running beside it.
        own = re.compile(re.escape(self.name) + r"-(\d\d-.*\.png|[a-z]+\.log)")
        for old in self.out.glob(f"{self.name}-*"):
            if own.fullmatch(old.name):
                old.unlink(missing_ok=True)
        self.env = servers.start_xvfb(self.running, open(self.out / f"{self.name}-xvfb.log", "wb"), SCREEN)
        self.x = Display(self.env)
        self.client_env = servers.start_compositor(
            self.compositor, self.env, open(self.out / f"{self.name}-compositor.log", "wb"), self.running, OUTPUT,
            xwayland=self.gnome_session, fake_input=self.fake_input)
        # What each desktop's session tells its programs.
        self.client_env.setdefault("XDG_CURRENT_DESKTOP", "GNOME" if self.compositor == "mutter-wayland" else "KDE")
        self.desktop = empty_desktop(self, self.compositor)
        return self

    def __exit__(self, *exc):
        self.x.close()
        servers.stop_all(self.running)
        return False

    def launch(self):
        """Starts wixa; returns its process, stopped with the session."""
        self.game_log = self.out / f"{self.name}-wixa.log"
        process = subprocess.Popen([self.wixa], env=self.client_env, stdout=open(self.game_log, "wb"),
                                   stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        self.running.append(Stoppable(process))
        return process

    # --- the player's eyes and hands

    def grab(self):
        return self.x.grab(area=(0, 0, *OUTPUT))

    def move(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))
        self.pointer = (x, y)

    def click(self, x, y, park=True):
        # The compositor draws the pointer into its output: park it in the
        # corner, off every window, so no picture shows it. A player's
        # pointer stays where it clicked, and a compositor may grant what
        # the click asks for only while it does: `park=False` leaves it.
        if self.compositor == "mutter-wayland" and self.pointer != (x, y):
            # mutter takes the pointer's new place at its next frame, and a
            # press sent before then reaches the window where the pointer
            # was (on a loaded machine, xdotool's own start-up is not always
            # time enough). It draws the pointer there at that frame, or
            # the window under it changes its shape: the press waits for it.
            left, top = max(0, x - 4), max(0, y - 4)
            around = (left, top, min(40, OUTPUT[0] - left), min(40, OUTPUT[1] - top))
            before = crop(self.grab(), around)
            self.move(x, y)
            wait_for(f"mutter to draw the pointer at {x},{y}", lambda: crop(self.grab(), around) != before)
            self.run("xdotool", "click", "1")
        else:
            self.run("xdotool", "mousemove", str(x), str(y), "click", "1")
            self.pointer = (x, y)
        if park:
            self.move(*PARKED)

    def key(self, *names):
        self.run("xdotool", "key", "--delay", "30", *names)


def find_board(shot):
    """The top left of the board picture, or None: where the form's grey
    meets the board's black left border and the blue of its first cell."""
    corner = bytes(FORM) + b"\0\0\0" * 3 + b"\0\0\xff" * 10
    start = 0
    while (at := shot.pixels.find(corner, start)) >= 0:
        start = at + 1
        if at % 3:
            continue
        y, x = divmod(at // 3, shot.width)
        x += 1
        top = y
        while top > 0 and shot.raw(x + 10, top - 1) in (*BOARD_BACKGROUND, (0, 0, 0)):
            top -= 1
        if y - top < 60 and shot.raw(x, top) == (0, 0, 0) and shot.raw(x + 402, top) == (0, 0, 0):
            return x, top
    return None


def find_any_board(shot):
    """The board at whatever scale it is drawn, or None: its black border's
    top left and size, read across the output's middle row (which a board
    filling the window crosses) and down a column of its third cells,
    clear of the lines and of every control above it."""
    y = shot.height // 2
    black = [x for x in range(shot.width) if shot.raw(x, y) == BLACK]
    if not black:
        return None
    left, width = black[0], black[-1] - black[0] + 1
    x = left + int(110 * width / 403)
    top = next((y for y in range(shot.height) if shot.raw(x, y) == BLACK), None)
    if top is None:
        return None
    bottom = top
    while bottom + 1 < shot.height and shot.raw(x, bottom + 1) in BOARD_COLOURS:
        bottom += 1
    return (left, top), (width, bottom - top + 1)


def empty_desktop(s, compositor):
    """The output before any window shows, with the pointer parked.

    mutter draws its pointer into its output; until the pointer moves
    there, where it starts (nine tenths of the way across) or not at all.
    A desktop grabbed then would hold a pointer no later picture shows: so
    the pointer is moved to the middle, seen there, and parked, and the
    desktop is the first picture without it in the middle. KWin draws no
    pointer into its output."""
    if compositor != "mutter-wayland":
        s.move(*PARKED)
        return settled(s, "a still picture of the empty desktop", lambda shot: True)
    middle = (OUTPUT[0] // 2 - 20, OUTPUT[1] // 2 - 20, 60, 60)
    # The output shows black until mutter's first picture of its wallpaper:
    # a change from that would pass for the pointer.
    before = crop(settled(s, "mutter's first picture of its output",
                          lambda shot: crop(shot, middle).strip(b"\0")), middle)
    s.move(OUTPUT[0] // 2, OUTPUT[1] // 2)
    pointed = settled(s, "mutter to draw the pointer in the middle", lambda shot: crop(shot, middle) != before)
    s.move(*PARKED)
    return settled(s, "mutter to draw the pointer parked",
                   lambda shot: crop(shot, middle) != crop(pointed, middle))


def settled(screen, what, probe):
    """Waits until probe(shot) holds for a picture of the output that the
    next two pictures repeat, and returns that picture: a window the
    compositor shows growing or fading in is read once it holds still.
    Two repeats: a grab takes less than a compositor's frame, and with one
    the notice mutter 48 opens was read in the midst of its opening (2 of
    20 games)."""
    last = {"shot": None, "repeats": 0}

    def still():
        shot = screen.grab()
        same = last["shot"] is not None and shot.pixels == last["shot"].pixels
        last["shot"], last["repeats"] = shot, last["repeats"] + 1 if same else 0
        return last["repeats"] >= 2 and probe(shot) and shot
    return wait_for(what, still)


def box_of(shot, hit, area, step=1):
    """The bounding box of the pixels of `area` (x, y, w, h) where hit(x, y)."""
    x0, y0, w, h = area
    xs, ys = [], []
    for y in range(y0, y0 + h, step):
        row = [x for x in range(x0, x0 + w, step) if hit(x, y)]
        if row:
            xs += (row[0], row[-1])
            ys.append(y)
    if not ys:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def differs(p, q):
    """Colours apart by more than a compositor's dithering of its wallpaper,
    which mutter redraws slightly differently once a window maps."""
    return sum(abs(a - b) for a, b in zip(p, q)) > 24


def changed_box(a, b):
    """The bounding box of the pixels that differ between two pictures."""
    width = a.width
    xs, ys = [], []
    for y in range(a.height):
        row_a = a.pixels[3 * y * width:3 * (y + 1) * width]
        row_b = b.pixels[3 * y * width:3 * (y + 1) * width]
        if row_a == row_b:
            continue
        changed = [x for x in range(width) if differs(row_a[3 * x:3 * x + 3], row_b[3 * x:3 * x + 3])]
        if changed:
            xs += (changed[0], changed[-1])
            ys.append(y)
    if not ys:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def designed_window(shot, box):
    """The part of the shot in the window's box, as a picture of its own."""
    return Shot(box[2], box[3], crop(shot, box))


def crop(shot, box):
    x, y, w, h = box
    return b"".join(shot.pixels[3 * (row * shot.width + x):3 * (row * shot.width + x + w)] for row in range(y, y + h))


def inside(point, box):
    x, y, w, h = box
    return x <= point[0] < x + w and y <= point[1] < y + h

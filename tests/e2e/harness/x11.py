"""A private X server, bare or under a window manager, with wixa running on
it: the session a game is played in, with its windows, screenshots,
pointer, keys and clipboard reached through a connection of our own."""

import re
import subprocess
import time
from pathlib import Path

from . import servers
from .form import BLACK, FORM_GEOMETRY, TITLE, FormView
from .processes import WAIT, Failure, log, wait_for
from .session import SessionBase
from .xclient import Display


class Session(SessionBase):
    """A private X server with wixa running on it."""

    def __init__(self, wixa, out, name, wm=None, scale=1.0, screen=None, arguments=()):
        super().__init__(wixa, Path(out), name, arguments)
        self.wm, self.scale = wm, scale
        self.scaled_tolerance = 1  # device pixels either way, for rounding
        # A scaled window needs room: 427 x 519 at 2 is about 854 x 1038.
        self.screen = screen or ((1024, 768) if scale == 1 else (2560, 1600))

    # --- processes

    def __enter__(self):
        self.remove_own_files()
        self.xvfb_log = open(self.out / f"{self.name}-xvfb.log", "wb")
        self.desktop = []
        # wixa's record of the events its window's fit was decided on goes
        # to its log, kept beside the screenshots.
        self.env = dict(servers.start_xvfb(self.desktop, self.xvfb_log, self.screen), QT_QPA_PLATFORM="xcb",
                        QT_LOGGING_RULES="wixa.placement.debug=true")
        self.x = Display(self.env)
        if self.scale != 1:
            self.env["QT_SCALE_FACTOR"] = str(self.scale)
        if self.wm:
            self.start_window_manager()
        return self

    def start_window_manager(self):
        """Starts the window manager and waits until it owns the screen."""
        self.wm_log = open(self.out / f"{self.name}-{self.wm}.log", "wb")
        self.env = servers.start_window_manager(self.wm, self.env, self.wm_log, self.desktop)

    def __exit__(self, *exc):
        # The programs first, then the desktop they ran on and its X server.
        self.stop_programs()
        if hasattr(self, "x"):
            self.x.close()
        servers.stop_all(getattr(self, "desktop", []))
        self.xvfb_log.close()
        return False

    def windows(self, name):
        """wixa's visible windows of that name. mutter 44 and later draw
        window frames from a client of their own that names each frame
        after its window: only windows of wixa's process count."""
        return [window for window in self.x.windows_of(self.game.pid) if re.search(name, self.shown_name(window))]

    def shown_name(self, window):
        # The name the window manager shows (_NET_WM_NAME, UTF-8 always):
        # in the C locale Qt writes the old WM_NAME as UTF-8 bytes
        # labelled Latin-1.
        return self.x.name_of(window)

    def geometry(self, window):
        return self.x.geometry(window)

    def launch(self):
        self.game_log = open(self.out / f"{self.name}-wixa.log", "wb")
        self.game = self.spawn([self.wixa, *self.arguments], env=self.env, stdout=self.game_log, stderr=subprocess.STDOUT)

        def found():
            if self.game.poll() is not None:
                raise Failure(f"wixa exited early with status {self.game.returncode}")
            return self.windows(TITLE)
        windows = wait_for("the wixa window", found)
        if len(windows) != 1:
            raise Failure(f"expected one wixa window, found {windows}")
        self.window = windows[0]
        self.origin = self.geometry(self.window)
        if self.wm:
            # A player clicks a window once the window manager has given it
            # the focus; mutter may take an earlier click for focusing it.
            # It names the window active before wixa has taken the focus it
            # hands over, and holds clicks for itself until then: both are
            # waited for.
            wait_for("the window manager to activate the window and wixa to take the focus",
                     lambda: self.focus_state() == (self.window, self.window))
        title = self.shown_name(self.window)
        log(f"window {self.window} {title!r}: client {self.origin}")
        if self.wm in servers.TILING:
            # The window manager sizes the window; the form fills whatever it gives.
            wait_for("the window manager to frame the window", lambda: self.frame_extents() != (0, 0, 0, 0))
        else:
            self.check_outer_frame()
        log(f"  form: {self.measure()}")
        # The window manager's frame may shrink the window after wixa laid
        # the form out for it whole: wixa lays it out again, and a click in
        # between would land on the old places.
        try:
            wait_for("wixa to lay the form out for its window", self.laid_out)
        except Failure as failure:
            shot = self.grab()
            raise Failure(f"{failure}: looked for the board at {self.view.board_device_origin()} in the window's "
                          f"{self.geometry(self.window)} ({self.keep(shot, 'not-laid-out')})")
        if self.wm:
            # mutter 44 and later draw the frame from a client of their own,
            # slow to start the first time on a fresh machine: a player sees
            # the title bar before clicking.
            wait_for("the window manager to draw the title bar", self.title_bar_drawn)

    def focus_state(self):
        """The window the window manager calls active, and the one that has
        the X server's input focus (or '' for none)."""
        return self.x.active_window(), self.x.focused_window()

    def window_manager_round_trip(self):
        self.x.window_manager_round_trip()

    def focus_report(self):
        active, focus = self.focus_state()
        return (f"the window manager names {active or 'none'} active and {focus or 'none'} has the focus; "
                f"wixa's window is {self.window}")

    def title_bar_drawn(self):
        top = self.frame_extents()[2]
        if top == 0:
            return True
        shot = self.grab("root")
        x, y, width, _ = self.origin
        row = y - (top + 1) // 2
        return any(shot.raw(x + i, row) != (0, 0, 0) for i in range(0, width, 5))

    def measure(self):
        """Where the form lies in the window as it is now (self.view). Its
        scale is 1 at the designed window less the frame of the first
        framing, as wixa decides it: a maximised window's frame differs."""
        self.origin = self.geometry(self.window)
        if not hasattr(self, "first_frame"):
            self.first_frame = tuple(round(e / self.scale) for e in self.frame_extents())
        client = tuple(round(d / self.scale) for d in self.origin[2:])
        self.view = FormView(client, self.scale, self.first_frame)
        return self.view

    def resized(self, what, accept):
        """Waits until the window's client size is one `accept` takes, and
        wixa has laid the form out for it; returns the new view."""
        wait_for(what, lambda: accept(self.geometry(self.window)[2:]))
        if self.wm:
            # A window manager may size the window before it moves it:
            # the place is read once it has done both.
            self.x.window_manager_round_trip()
        view = self.measure()
        wait_for(f"wixa to lay the form out, {what}", self.laid_out)
        log(f"  {what}: {view}")
        return view

    def laid_out(self):
        """Whether wixa shows the form laid out for the window as it is
        now (self.view): the board's black edge where the view puts it,
        not black just above or left of it."""
        shot = self.grab()
        x, y = self.view.board_device_origin()
        right = x + self.view.board_edge(403) - 1
        return (shot.raw(x, y) == BLACK and shot.raw(right, y) == BLACK
                and shot.raw(x - 1, y) != BLACK and shot.raw(x, y - 1) != BLACK)

    def frame_extents(self):
        """The window manager's frame (left, right, top, bottom); none on bare X.
        A window manager that does not tell it (i3) has reparented the window
        into its frame: the frame is then the window's offsets in its parent,
        as Qt reckons it."""
        text = self.run("xprop", "-id", self.window, "_NET_FRAME_EXTENTS").stdout.decode()
        if "=" in text:
            return tuple(int(value) for value in text.split("=", 1)[1].split(","))
        tree = self.run("xwininfo", "-tree", "-id", self.window).stdout.decode()
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)( \(the root window\))?", tree)
        if not parent or parent.group(2):
            return (0, 0, 0, 0)
        info = {}
        for line in self.run("xwininfo", "-id", self.window).stdout.decode().splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        x, y = int(info["Relative upper-left X"]), int(info["Relative upper-left Y"])
        _, _, width, height = self.geometry(parent.group(1))
        return (x, width - x - int(info["Width"]), y, height - y - int(info["Height"]))

    def check_outer_frame(self):
        """The window's outer frame is the designed 427 x 519 at 192, 114, in
        device pixels on a scaled screen (a pixel either way for rounding)."""
        expected = self.expected_outer()
        tolerance = 0 if self.scale == 1 else self.scaled_tolerance

        def fits():
            self.origin = self.geometry(self.window)
            outer = self.outer(self.origin)
            return all(abs(a - b) <= tolerance for a, b in zip(outer, expected)) and outer
        try:
            # Under a window manager the frame arrives after mapping, and the
            # program then fits itself to it.
            outer = wait_for("the outer frame", fits, timeout=WAIT / 4)
        except Failure:
            raise Failure(f"outer frame {self.outer(self.origin)} (frame extents {self.frame_extents()}), "
                          f"expected {expected}")
        log(f"  outer frame {outer}, frame extents {self.frame_extents()}")

    def outer(self, client):
        left, right, top, bottom = self.frame_extents()
        x, y, width, height = client
        return (x - left, y - top, width + left + right, height + top + bottom)

    def expected_outer(self):
        """The designed place, or where it sticks out of the screen, pulled in
        to be wholly visible: as large as the screen allows, moved no further
        than needed."""
        x, y, width, height = (round(value * self.scale) for value in FORM_GEOMETRY)
        screen_width, screen_height = self.screen
        width, height = min(width, screen_width), min(height, screen_height)
        x, y = max(0, min(x, screen_width - width)), max(0, min(y, screen_height - height))
        return (x, y, width, height)

    def icon_sizes(self):
        """The sizes the window's _NET_WM_ICON carries."""
        text = self.run("xprop", "-len", "99999999", "-id", self.window, "_NET_WM_ICON").stdout.decode()
        return [int(part.split(" x ")[0]) for part in text.split("Icon (")[1:]]

    # --- looking

    def grab(self, window=None):
        shot = self.x.grab(window or self.window)
        if window is None:
            shot.view = self.view
        return shot

    # --- acting

    def click_at(self, x, y):
        # The pointer comes to rest before it presses, as a hand's does:
        # pressed in the same breath as the move that brought it into the
        # window, a click reached wixa under mutter 48 only one time in two,
        # held and then dropped; once wixa and the window manager have had
        # the move, every one does.
        self.x.move(x, y)
        self.x.client_round_trip(self.window)
        if self.wm:
            self.x.window_manager_round_trip()
        self.x.click(x, y)
        if self.wm:
            # A window manager may hold a click on a window for itself
            # (to focus the window) and pass it on later, while keys go
            # straight through: a key typed after the click would overtake
            # it. The click has reached wixa once the server has let go of
            # the button, which it does only after the press was passed on:
            # mutter answers round trips on one connection and passes
            # clicks on through another, and had answered before the click
            # went on. The manager's round trip then sees its own work on
            # the click (the focus) done.
            wait_for("the window manager to pass the click on", self.x.button_released)
            self.x.window_manager_round_trip()

    def move_to(self, x, y):
        # wixa reads on only the last of several moves in its queue: the
        # pointer rests here until wixa has read this one.
        self.x.move(x, y)
        self.x.client_round_trip(self.window)

    def key(self, *names):
        self.x.keys(*names)

    def read_field(self, rect):
        """The text of an edit field, copied out through the clipboard:
        the clipboard is ours until wixa takes it with the copy."""
        self.x.own_clipboard()
        self.click_control(rect)
        self.x.keys("ctrl+a", "ctrl+c")
        wait_for(f"wixa to take the clipboard with a copy from the field at {rect}", self.x.clipboard_taken)
        self.x.ask_clipboard()

        def answered():
            text = self.x.clipboard_text()
            return text is not None and (text,)
        return wait_for(f"the text copied from the field at {rect}", answered)[0]

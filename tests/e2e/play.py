#!/usr/bin/env python3
"""Plays the real wixa executable in a private X server, the way a person does.

Each scenario starts its own Xvfb, bare or under a window manager (openbox,
GNOME's mutter or KDE's KWin), at a Qt scale factor of 1 or more; launches
wixa on it,
clicks the Start button and board cells with the pointer, looks at the board
in screenshots of the window, reads the text fields through the clipboard
(click, Ctrl+A, Ctrl+C), answers the pass notice by clicking its OK button
and finally closes the game with its Close button, expecting exit status 0.

What the board must show after every step comes from a small model of the
game kept here, independent of the program's own code; the scenarios add
the facts known from games worked out by hand (counts, results, markers).

    play.py --wixa PATH --out DIR [--wm openbox|mutter|kwin] [--scale S] SCENARIO...
                                                run scenarios (all by default)
    play.py --wixa PATH --update-docs           refresh docs/screenshot.png

Needs Xvfb, xdotool, xclip, xprop, xwininfo, ImageMagick's import and, for
--wm, that window manager; Debian's python3 with psutil. The servers come
from the harness package beside it.
"""

import argparse
import math
import re
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

from harness import servers
from harness.games import GREEN_PASSES, WHITE_SINGLE_MOVE, WHITE_WIPED_OUT
from harness.processes import Failure, Stoppable, die_with_parent, expect_exit, wait_for

TITLE = "WIXAヌポカミ"
NOTICE_TITLE = "確認"
GREEN_WINS = "緑の勝ちです。"
WHITE_WINS = "白の勝ちです。"
DRAW = "引き分けです。"
TURN_PREFIX = {-1: "緑番：\u3000", 1: "白番：\u3000"}

# Where the form puts its window and controls (client-area pixels).
FORM_GEOMETRY = (192, 114, 427, 519)
BOARD = (8, 40)
START = (8, 8, 75, 25)
CLOSE = (336, 8, 75, 25)
UNDO = (246, 8, 41, 25)
TURN_FIELD = (140, 8, 97, 25)
GREEN_FIELD = (72, 452, 41, 25)
WHITE_FIELD = (160, 452, 41, 25)
RESULT_FIELD = (232, 452, 145, 25)

LIME = (0, 255, 0)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BLUE = (0, 0, 255)
NAVY = (0, 0, 128)  # the "WIXA" watermark behind the grid
BOARD_BACKGROUND = (BLUE, NAVY)

GREEN, EMPTY, WHITE_SIDE = -1, 0, 1
SIDE_NAME = {GREEN: "green", WHITE_SIDE: "white"}
DISC_FILL = {GREEN: LIME, WHITE_SIDE: WHITE}
DISC_OUTLINE = {GREEN: WHITE, WHITE_SIDE: BLACK}

WAIT = 20.0  # seconds: generous for a sanitizer build on a busy machine

REPO = Path(__file__).resolve().parents[2]


def wait_for_board(what, expected, look, keep):
    """Waits until look() -> (shot, cells seen) shows the expected cells;
    returns that shot, or keeps the last one and fails with both boards."""
    last = {}

    def matches():
        last["shot"], last["seen"] = look()
        return last["seen"] == expected
    try:
        wait_for(f"the board after {what}", matches, timeout=WAIT / 2)
    except Failure:
        path = keep(last["shot"], "mismatch")
        raise Failure(f"board after {what} differs ({path}):\n{show_boards(last['seen'], expected)}")
    return last["shot"]


# ---------------------------------------------------------------- the model

DIRECTIONS = [(dc, dr) for dc in (-1, 0, 1) for dr in (-1, 0, 1) if (dc, dr) != (0, 0)]


def flips(board, side, column, row):
    """The discs that side would turn by moving at (column, row)."""
    if board[column][row] != EMPTY:
        return []
    turned = []
    for dc, dr in DIRECTIONS:
        line = []
        c, r = column + dc, row + dr
        while 0 <= c < 8 and 0 <= r < 8 and board[c][r] == -side:
            line.append((c, r))
            c, r = c + dc, r + dr
        if line and 0 <= c < 8 and 0 <= r < 8 and board[c][r] == side:
            turned += line
    return turned


def legal_moves(board, side):
    return [(c, r) for c in range(8) for r in range(8) if flips(board, side, c, r)]


def copy_board(board):
    return [list(column) for column in board]


class Model:
    """What a player expects to see: discs, markers, counts, result, turn."""

    def __init__(self):
        self.board = [[EMPTY] * 8 for _ in range(8)]
        self.turn = EMPTY
        self.markers = {}
        self.result = ""
        self.saved = self.undo_to = None
        self.undo_enabled = False

    def counts(self):
        cells = [cell for column in self.board for cell in column]
        return cells.count(GREEN), cells.count(WHITE_SIDE)

    def decide(self, final):
        green, white = self.counts()
        if final or green + white == 64 or green == 0 or white == 0:
            self.result = GREEN_WINS if green > white else WHITE_WINS if white > green else DRAW

    def mark_single_move(self):
        moves = legal_moves(self.board, self.turn)
        if len(moves) == 1:
            self.markers[moves[0]] = self.turn
        return bool(moves)

    def start(self):
        self.board = [[EMPTY] * 8 for _ in range(8)]
        self.board[3][3] = self.board[4][4] = GREEN
        self.board[4][3] = self.board[3][4] = WHITE_SIDE
        self.turn = GREEN
        self.markers = {}
        self.result = ""
        self.undo_enabled = False
        self.saved = (copy_board(self.board), self.turn)

    def play(self, column, row):
        """Returns None for a click the game ignores, else whether a pass follows."""
        turned = flips(self.board, self.turn, column, row)
        if self.turn == EMPTY or not turned:
            return None
        for c, r in turned + [(column, row)]:
            self.board[c][r] = self.turn
            self.markers.pop((c, r), None)
        self.decide(final=False)
        self.turn = -self.turn
        if sum(self.counts()) == 64:
            return False
        self.undo_to, self.saved = self.saved, (copy_board(self.board), self.turn)
        self.undo_enabled = True
        if self.mark_single_move():
            return False
        # The side to move passes and the other side goes on; Undo after the
        # next move comes back here with the side that really moves.
        self.turn = -self.turn
        self.saved = (copy_board(self.board), self.turn)
        if not self.mark_single_move():
            self.decide(final=True)
        return True

    def undo(self):
        if not self.undo_enabled:
            return
        board, self.turn = self.undo_to
        self.board = copy_board(board)
        self.markers = {}
        self.undo_enabled = False
        self.saved = (copy_board(self.board), self.turn)

    def picture(self):
        """Cell codes as read off a screenshot: G/W disc, g/w marker, . empty."""
        rows = []
        for r in range(8):
            line = ""
            for c in range(8):
                side = self.board[c][r]
                if side:
                    line += "G" if side == GREEN else "W"
                elif (c, r) in self.markers:
                    line += "g" if self.markers[(c, r)] == GREEN else "w"
                else:
                    line += "."
            rows.append(line)
        return rows


# -------------------------------------------------------------- screenshots

def device(logical, scale):
    """The first device pixel of a logical one: Qt maps it back to that
    logical pixel (device / scale, floored)."""
    return math.ceil(logical * scale - 1e-9)


class Shot:
    """A screenshot in device pixels; at() reads it in logical pixels, from
    the middle of each logical pixel's block."""

    def __init__(self, width, height, pixels, scale=1.0):
        self.width, self.height, self.pixels, self.scale = width, height, pixels, scale

    def raw(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def at(self, x, y):
        return self.raw(int((x + 0.5) * self.scale), int((y + 0.5) * self.scale))

    def save_png(self, path):
        stride = 3 * self.width
        raw = b"".join(b"\0" + self.pixels[y * stride:(y + 1) * stride] for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                               + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def parse_ppm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or maxval != 255:
        raise Failure(f"unexpected image format {magic!r} with maximum {maxval}")
    pixels = data[pos + 1:pos + 1 + 3 * width * height]
    return Shot(width, height, pixels)


# ------------------------------------------------------------- the session


class Session:
    """A private X server with wixa running on it."""

    def __init__(self, wixa, out, name, wm=None, scale=1.0, screen=None, arguments=()):
        self.wixa, self.out, self.name, self.arguments = wixa, Path(out), name, list(arguments)
        self.wm, self.scale = wm, scale
        # A scaled window needs room: 427 x 519 at 2 is about 854 x 1038.
        self.screen = screen or ((1024, 768) if scale == 1 else (2560, 1600))
        self.processes = []
        self.shots = 0
        self.game = None

    # --- processes

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, preexec_fn=die_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def __enter__(self):
        # This session's own files from an earlier run: not those of another
        # variant ("dead-bands-openbox-…" also starts with "dead-bands-"),
        # which may be running beside it.
        own = re.compile(re.escape(self.name) + r"-(\d\d-.*\.png|[a-z]+\.log)")
        for old in self.out.iterdir():
            if own.fullmatch(old.name):
                old.unlink(missing_ok=True)
        self.xvfb_log = open(self.out / f"{self.name}-xvfb.log", "wb")
        self.desktop = []
        self.env = dict(servers.start_xvfb(self.desktop, self.xvfb_log, self.screen), QT_QPA_PLATFORM="xcb")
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
        for process in reversed(self.processes):
            Stoppable(process).stop()
        servers.stop_all(getattr(self, "desktop", []))
        self.xvfb_log.close()
        return False

    def run(self, *argv, input=None, check=True):
        result = subprocess.run(argv, env=self.env, input=input, capture_output=True, timeout=WAIT)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace')}")
        return result

    def windows(self, name):
        """wixa's visible windows of that name. mutter 44 and later draw
        window frames from a client of their own that names each frame
        after its window: only windows of wixa's process count."""
        result = self.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.game.pid),
                          "--name", name, check=False)
        return result.stdout.decode().split()

    def geometry(self, window):
        info = {}
        for line in self.run("xwininfo", "-id", window).stdout.decode().splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))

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
            wait_for("the window manager to activate the window",
                     lambda: self.run("xdotool", "getactivewindow", check=False).stdout.decode().strip()
                     == self.window)
        title = self.run("xdotool", "getwindowname", self.window).stdout.decode().strip()
        log(f"window {self.window} {title!r}: client {self.origin}")
        self.check_outer_frame()
        if self.wm:
            # mutter 44 and later draw the frame from a client of their own,
            # slow to start the first time on a fresh machine: a player sees
            # the title bar before clicking.
            wait_for("the window manager to draw the title bar", self.title_bar_drawn)

    def title_bar_drawn(self):
        top = self.frame_extents()[2]
        if top == 0:
            return True
        shot = self.grab("root")
        x, y, width, _ = self.origin
        row = y - (top + 1) // 2
        return any(shot.raw(x + i, row) != (0, 0, 0) for i in range(0, width, 5))

    def frame_extents(self):
        """The window manager's frame (left, right, top, bottom); none on bare X."""
        text = self.run("xprop", "-id", self.window, "_NET_FRAME_EXTENTS").stdout.decode()
        if "=" not in text:
            return (0, 0, 0, 0)
        return tuple(int(value) for value in text.split("=", 1)[1].split(","))

    def check_outer_frame(self):
        """The window's outer frame is the designed 427 x 519 at 192, 114, in
        device pixels on a scaled screen (a pixel either way for rounding)."""
        expected = self.expected_outer()
        tolerance = 0 if self.scale == 1 else 1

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
        data = self.run("import", "-window", window or self.window, "-depth", "8", "ppm:-").stdout
        shot = parse_ppm(data)
        if window is None:
            shot.scale = self.scale
        return shot

    def keep(self, shot, what):
        self.shots += 1
        path = self.out / f"{self.name}-{self.shots:02d}-{what}.png"
        shot.save_png(path)
        return path

    # --- acting

    def click_at(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def screen_point(self, x, y):
        """The screen's device pixel for a logical pixel of the form."""
        return (self.origin[0] + device(x, self.scale), self.origin[1] + device(y, self.scale))

    def click_control(self, rect):
        x, y, w, h = rect
        self.click_at(*self.screen_point(x + w // 2, y + h // 2))

    def board_point(self, column, row):
        return self.screen_point(BOARD[0] + 50 * column + 26, BOARD[1] + 50 * row + 26)

    def press_board(self, x, y):
        """A click at a pixel of the board image."""
        self.click_at(*self.screen_point(BOARD[0] + x, BOARD[1] + y))

    def click_cell(self, column, row):
        self.click_at(*self.board_point(column, row))

    def hover_cell(self, column, row):
        # Two positions inside the cell, so the last one is a real move.
        first = self.screen_point(BOARD[0] + 50 * column + 23, BOARD[1] + 50 * row + 23)
        self.run("xdotool", "mousemove", str(first[0]), str(first[1]))
        x, y = self.board_point(column, row)
        self.run("xdotool", "mousemove", str(x), str(y))

    def read_field(self, rect):
        """The text of an edit field, copied out through the clipboard."""
        # Reap the clipboard owners of earlier reads: each left when wixa took over.
        self.processes = [process for process in self.processes if process.poll() is None]
        sentinel = f"<nothing copied {time.monotonic()}>"
        owner = self.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=self.env,
                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.stdin.write(sentinel.encode())
        owner.stdin.close()
        wait_for("the clipboard to hold the marker text",
                 lambda: self.run("xclip", "-o", "-selection", "clipboard", check=False).stdout == sentinel.encode())
        self.click_control(rect)
        self.run("xdotool", "key", "ctrl+a", "ctrl+c")

        def copied():
            text = self.run("xclip", "-o", "-selection", "clipboard", check=False).stdout.decode()
            return text != sentinel and (text,)
        return wait_for(f"a copy from the field at {rect}", copied)[0]


def log(text):
    print(text, flush=True)


# ---------------------------------------------------------------- checking

def classify(shot, column, row):
    """The cell as seen: 'G'/'W' disc, 'g'/'w' marker, '.' empty, '?' else."""
    x0, y0 = BOARD[0] + 50 * column + 26, BOARD[1] + 50 * row + 26
    centre = shot.at(x0, y0)
    ring = [shot.at(x0 + dx, y0 + dy) for dx, dy in ((10, 0), (-10, 0), (0, 10), (0, -10), (8, 8), (-8, -8))]
    if all(p in BOARD_BACKGROUND for p in ring):
        if centre in BOARD_BACKGROUND:
            return "."
        return {LIME: "g", WHITE: "w"}.get(centre, "?")
    if centre == LIME and all(p == LIME for p in ring):
        return "G"
    if centre == WHITE and all(p == WHITE for p in ring):
        return "W"
    return "?"


def seen_board(shot):
    return ["".join(classify(shot, c, r) for c in range(8)) for r in range(8)]


def show_boards(seen, expected):
    return "\n".join(f"  {s}   {e}" for s, e in zip(["seen", *seen], ["expected", *expected]))


def field_is_blank(shot, rect):
    """No text in the field: nothing on its inside but, at most, the one
    pixel wide text cursor."""
    x, y, w, h = rect
    inside = [(i, shot.at(x + i, y + j)) for i in range(4, w - 4) for j in range(5, h - 5)]
    colours = [pixel for _, pixel in inside]
    base = max(set(colours), key=colours.count)
    return len({i for i, pixel in inside if pixel != base}) <= 1


def undo_looks_enabled(shot):
    """An enabled button writes its caption in dark ink, a disabled one in grey."""
    x, y, w, h = UNDO
    darkest = min(sum(shot.at(x + i, y + j)) for i in range(4, w - 4) for j in range(4, h - 4))
    return darkest < 300


class Player:
    """Runs a scenario's steps against the game and the model side by side."""

    def __init__(self, session):
        self.s = session
        self.model = Model()
        self.cursor = (0, 0)  # the board cursor's cell, for keyboard play

    def expect_board(self, what):
        def look():
            shot = self.s.grab()
            return shot, seen_board(shot)
        try:
            shot = wait_for_board(what, self.model.picture(), look, self.s.keep)
        except Failure:
            self.s.keep(self.s.grab("root"), "mismatch-screen")
            raise
        if self.s.windows(f"^{NOTICE_TITLE}$"):
            raise Failure(f"a pass notice is open after {what}, none was due")
        self.s.keep(shot, what.replace(" ", "-").replace(",", "-"))
        return shot

    def expect_fields(self, what):
        green, white = self.model.counts()
        shot = self.s.grab()
        if self.model.undo_enabled != undo_looks_enabled(shot):
            raise Failure(f"Undo should be {'enabled' if self.model.undo_enabled else 'disabled'} after {what}")
        if not self.model.result and not field_is_blank(shot, RESULT_FIELD):
            raise Failure(f"the result field shows text after {what}, with no result yet")
        texts = {"green count": (GREEN_FIELD, str(green)), "white count": (WHITE_FIELD, str(white))}
        if self.model.result:
            texts["result"] = (RESULT_FIELD, self.model.result)
        for name, (rect, expected) in texts.items():
            text = self.s.read_field(rect)
            if text != expected:
                raise Failure(f"{name} after {what}: {text!r}, expected {expected!r}")

    def answer_notice(self, what):
        notices = wait_for(f"the pass notice after {what}", lambda: self.s.windows(f"^{NOTICE_TITLE}$"))
        if len(notices) != 1:
            raise Failure(f"expected one pass notice, found {notices}")
        notice = notices[0]
        name = self.s.run("xdotool", "getwindowname", notice).stdout.decode().strip()
        if name != NOTICE_TITLE:
            raise Failure(f"notice titled {name!r}")
        self.s.keep(self.s.grab("root"), "pass-notice")
        x, y, width, height = self.s.geometry(notice)
        self.click_behind_notice((x, y, width, height))
        left, top, right, bottom = ok_button(self.s.grab(notice))
        log(f"  pass notice {notice}: OK button at ({left},{top})-({right},{bottom})")
        self.s.click_at(x + (left + right) // 2, y + (top + bottom) // 2)
        wait_for("the pass notice to close", lambda: not self.s.windows(f"^{NOTICE_TITLE}$"))

    def click_behind_notice(self, notice):
        """The notice is modal: a click on the board beside it, on a move the
        side to move could make, plays nothing. The board is compared with
        the model once the notice is closed."""
        x, y, width, height = notice
        margin = 30  # clear of a window manager's frame around the notice
        board = self.model.board
        cells = legal_moves(board, self.model.turn) + [(c, r) for r in range(8) for c in range(8) if not board[c][r]]
        for cell in cells:
            px, py = self.s.board_point(*cell)
            if not (x - margin <= px < x + width + margin and y - margin <= py < y + height + margin):
                log(f"  click on {cell} while the notice is open")
                self.s.click_at(px, py)
                return
        raise Failure("the notice covers the whole board")

    def check_scaled_grid(self, shot):
        """On a scaled screen the grid is drawn at device pixels: along a row
        through the first cells every pixel is black or blue, and each line
        covers the device pixels of its three logical ones, ceil(e * scale)
        for each edge e, with no blend at either side."""
        scale = self.s.scale
        y = device(BOARD[1] + 25, scale)
        left = device(BOARD[0], scale)
        seen = [shot.raw(left + x, y) for x in range(device(403, scale))]
        expected = [BLUE] * len(seen)
        for i in range(9):
            for x in range(device(50 * i, scale), device(50 * i + 3, scale)):
                expected[x] = BLACK
        if seen != expected:
            wrong = [x for x in range(len(seen)) if seen[x] != expected[x]]
            raise Failure(f"scaled grid row: device pixels {wrong[:8]} are {[seen[x] for x in wrong[:8]]}")

    def check_sharp(self, shot):
        """At 2 the board is painted at the screen's resolution, not blown
        up from the 1x picture: in the watermark's letters and round the
        start position's discs, many 2 x 2 blocks of device pixels (aligned
        with the board's design pixels) hold more than one colour."""
        left, top = device(BOARD[0], 2), device(BOARD[1], 2)

        def mixed(x0, y0, x1, y1):
            count = 0
            for y in range(top + 2 * y0, top + 2 * y1, 2):
                for x in range(left + 2 * x0, left + 2 * x1, 2):
                    block = {shot.raw(x, y), shot.raw(x + 1, y), shot.raw(x, y + 1), shot.raw(x + 1, y + 1)}
                    count += len(block) > 1
            return count

        for what, area in (("the watermark", (4, 112, 398, 148)), ("the start discs", (153, 153, 247, 247))):
            if mixed(*area) < 20:
                raise Failure(f"{what} is drawn in 2 x 2 blocks at scale 2, not at the screen's resolution")

    # --- steps

    def start(self):
        self.s.click_control(START)
        self.model.start()
        shot = self.expect_board("Start")
        if self.s.scale != 1:
            self.check_scaled_grid(shot)
        if self.s.scale == 2:
            self.check_sharp(shot)

    def play(self, column, row):
        what = f"move {SIDE_NAME[self.model.turn]} {column},{row}"
        passes = self.model.play(column, row)
        if passes is None:
            raise Failure(f"scenario error: {what} is no legal move")
        self.s.click_cell(column, row)
        if passes:
            self.answer_notice(what)
        shot = self.expect_board(what)
        self.expect_fields(what)
        return shot

    def ignored(self, column, row):
        """A click the game must not take: nothing on the board changes."""
        before = self.s.grab()
        if self.model.play(column, row) is not None:
            raise Failure(f"scenario error: {column},{row} is a legal move")
        self.s.click_cell(column, row)
        self.expect_fields(f"ignored click on {column},{row}")  # the click has been handled by now
        after = self.s.grab()
        if seen_board(after) != seen_board(before):
            raise Failure(f"ignored click on {column},{row} changed the board")

    def undo(self):
        self.s.click_control(UNDO)
        self.model.undo()
        self.expect_board("Undo")
        self.expect_fields("Undo")
        if not field_is_blank(self.s.grab(), TURN_FIELD):
            raise Failure("the turn field still shows text after Undo")

    def turn(self, column, row):
        """Hovering a cell shows the side to move and how many discs it would turn."""
        self.s.hover_cell(column, row)
        expected = TURN_PREFIX[self.model.turn] + str(len(flips(self.model.board, self.model.turn, column, row)))
        text = self.s.read_field(TURN_FIELD)
        if text != expected:
            raise Failure(f"turn field over {column},{row}: {text!r}, expected {expected!r}")

    def press(self, x, y, cell=None):
        """A press at a pixel of the board: on `cell`, which must play, or
        in a dead band, which must change nothing."""
        if cell is None:
            before = self.s.grab()
            self.s.press_board(x, y)
            self.s.read_field(TURN_FIELD)  # a round trip: the press has been handled by now
            if seen_board(self.s.grab()) != seen_board(before):
                raise Failure(f"press at {x},{y} in a dead band changed the board")
            return
        if self.model.play(*cell) is None:
            raise Failure(f"scenario error: {cell} is no legal move")
        self.s.press_board(x, y)
        self.expect_board(f"press at {x},{y}")
        self.expect_fields(f"press at {x},{y}")

    # --- by keyboard alone

    def key(self, *names):
        self.s.run("xdotool", "key", "--delay", "30", *names)

    def key_start(self):
        """New, the platform's key for スタート, which also gives the board the focus."""
        self.key("ctrl+n")
        self.model.start()
        self.expect_board("ctrl+n")

    def key_play(self, column, row):
        """Walks the board cursor to the cell with the arrows, then Return."""
        what = f"keys {SIDE_NAME[self.model.turn]} {column},{row}"
        passes = self.model.play(column, row)
        if passes is None:
            raise Failure(f"scenario error: {what} is no legal move")
        c, r = self.cursor
        walk = (["Right"] * (column - c) + ["Left"] * (c - column) + ["Down"] * (row - r) + ["Up"] * (r - row))
        self.key(*walk, "Return")
        self.cursor = (column, row)
        if passes:
            notices = wait_for(f"the pass notice after {what}", lambda: self.s.windows(f"^{NOTICE_TITLE}$"))
            self.s.keep(self.s.grab("root"), "pass-notice")
            self.key("Return")  # the notice's OK is its default button
            wait_for("the pass notice to close", lambda: not self.s.windows(f"^{NOTICE_TITLE}$"))
            log(f"  pass notice {notices[0]} answered with Return")
        return self.expect_board(what)

    def close(self, through_window_manager=False):
        if through_window_manager:
            # The window manager's close action, as its title-bar button.
            self.s.run("xdotool", "windowactivate", "--sync", self.s.window, "key", "alt+F4")
        else:
            self.s.click_control(CLOSE)
        self.expect_exit("Close")

    def expect_exit(self, what):
        expect_exit(self.s.game, what, WAIT)
        log(f"  {what}: wixa exited with status 0")


def ok_button(shot):
    """The OK button's box in a notice screenshot: the lowest band of
    anything drawn on the notice's plain background."""
    counts = {}
    for i in range(0, len(shot.pixels), 3):
        pixel = shot.pixels[i:i + 3]
        counts[pixel] = counts.get(pixel, 0) + 1
    background = max(counts, key=counts.get)
    margin = 2
    drawn_rows = [y for y in range(margin, shot.height - margin)
                  if any(shot.pixels[3 * (y * shot.width + x):3 * (y * shot.width + x) + 3] != background
                         for x in range(margin, shot.width - margin))]
    if not drawn_rows:
        raise Failure("the pass notice is blank")
    bottom = drawn_rows[-1]
    top = bottom
    while top - 1 in drawn_rows:
        top -= 1
    if top == drawn_rows[0]:
        raise Failure("the pass notice shows no button apart from its text")
    columns = [x for x in range(margin, shot.width - margin)
               if any(shot.raw(x, y) != tuple(background) for y in range(top, bottom + 1))]
    return columns[0], top, columns[-1], bottom


# ---------------------------------------------------------------- scenarios

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def first_move(p):
    # The window's icon comes at every size drawn for the desktop, for a
    # sharp taskbar at any scale; it follows the window's first showing. On
    # a scaled screen Qt asks for each size scaled as the window is, and gets
    # none larger than the largest drawn: never a blurred, blown-up one.
    expected = [min(round(size * p.s.scale), ICON_SIZES[-1]) for size in ICON_SIZES]
    wait_for("the window icon at every size", lambda: p.s.icon_sizes() == expected)
    p.start()
    p.turn(5, 3)
    shot = p.play(5, 3)
    for cell in ((4, 3), (5, 3)):
        if classify(shot, *cell) != "G":
            raise Failure(f"cell {cell} is not green after the first move")
    expect_counts(p, 4, 1)
    p.turn(2, 4)
    p.ignored(0, 0)
    p.close(through_window_manager=bool(p.s.wm))


def whole_game(p):
    p.start()
    for cell in WHITE_WIPED_OUT[:-1]:
        p.play(*cell)
    p.play(*WHITE_WIPED_OUT[-1])  # wipes white out: the notice, then nobody can move
    expect_counts(p, 13, 0)
    expect_result(p, GREEN_WINS)
    p.ignored(0, 0)
    p.turn(0, 0)
    p.close()


def pass_then_undo(p):
    p.start()
    for cell in GREEN_PASSES[:-1]:
        p.play(*cell)
    p.play(*GREEN_PASSES[-1])  # green has no move: the notice, and white goes again
    expect_counts(p, 8, 4)
    if len(legal_moves(p.model.board, WHITE_SIDE)) != 2:
        raise Failure("scenario error: white should have two moves after the pass")
    p.turn(5, 2)
    after_pass = p.s.grab()
    p.play(5, 2)
    p.undo()
    if seen_board(p.s.grab()) != seen_board(after_pass):
        raise Failure("Undo did not bring back the position of the pass")
    p.turn(5, 2)
    p.ignored(3, 3)
    p.play(5, 2)
    p.close()


def single_move_marker(p):
    p.start()
    for cell in WHITE_SINGLE_MOVE[:-1]:
        p.play(*cell)
    shot = p.play(*WHITE_SINGLE_MOVE[-1])
    expect_marker(shot, WHITE_SIDE, 5, 5)
    # The picture for the docs: no field selected, the pointer on the marker.
    p.s.click_control(TURN_FIELD)
    p.s.run("xdotool", "key", "shift+Tab")
    p.s.hover_cell(5, 5)
    p.s.keep(p.s.grab(), DOCS_SHOT)
    p.turn(5, 5)
    p.play(5, 5)  # the disc covers the marker
    p.close()


def dead_bands(p):
    """Presses on both sides of the dead bands around cell (5, 3), green's
    move: clicks count only from 7 to 47 pixels past the cell's grid line."""
    p.start()
    x0, y0 = 50 * 5, 50 * 3
    for x, y in ((x0 + 6, y0 + 26), (x0 + 48, y0 + 26), (x0 + 26, y0 + 6), (x0 + 26, y0 + 48),
                 (x0 + 2, y0 + 2), (x0 + 51, y0 + 26)):
        p.press(x, y)
    p.press(x0 + 7, y0 + 47, cell=(5, 3))
    p.turn(5, 2)
    p.press(x0 + 47, y0 - 50 + 7, cell=(5, 2))
    p.close()


def keyboard_game(p):
    """The wipe-out game with the keyboard alone: New, the arrows and Return
    on the board, Return on the pass notice, Quit to end. The pointer rests
    on the form beside the board, where bare X sends the keys, and no hover
    writes the turn field. Bare X has no window manager to give the window
    the keyboard focus, so the test gives it, as a window manager would."""
    p.s.run("xdotool", "mousemove", *map(str, p.s.screen_point(400, 485)))
    p.s.run("xdotool", "windowfocus", "--sync", p.s.window)
    p.key_start()
    for cell in WHITE_WIPED_OUT[:-1]:
        p.key_play(*cell)
    p.key("Up", "Up")  # the cursor shows the side to move what a move there turns
    p.cursor = (1, 1)
    p.key_play(*WHITE_WIPED_OUT[-1])  # wipes white out: the notice, then nobody can move
    time.sleep(0.3)
    p.s.keep(p.s.grab(), "keyboard-end")
    # The counts and result are read through the clipboard, which takes the
    # pointer; the game is over by now.
    expect_counts(p, 13, 0)
    expect_result(p, GREEN_WINS)
    p.key("ctrl+q")
    p.expect_exit("ctrl+q")


def moved_then_managed(p):
    """The player moves the window before any window manager frames it;
    one that starts later frames it where it is. The designed place is
    never forced back on a window the player has moved."""
    if p.s.wm:
        raise Failure("scenario error: this game starts its own window manager")
    x, y = 300, 200
    p.s.run("xdotool", "windowmove", "--sync", p.s.window, str(x), str(y))
    wait_for("the window at the place it was moved to", lambda: p.s.geometry(p.s.window)[:2] == (x, y))
    p.s.wm = "openbox"
    p.s.start_window_manager()
    wait_for("openbox to frame the window", lambda: p.s.frame_extents() != (0, 0, 0, 0))
    time.sleep(1)  # the frame's move, and anything the program does about it
    client = p.s.geometry(p.s.window)
    left, right, top, bottom = p.s.frame_extents()
    log(f"  moved to {x},{y}; framed by openbox: client {client}, frame extents {(left, right, top, bottom)}")
    if abs(client[0] - x) > left or abs(client[1] - y) > top:
        raise Failure(f"the moved window was pulled to {client[:2]}, away from {x},{y}")
    if client[2:] != FORM_GEOMETRY[2:]:
        raise Failure(f"the moved window was resized to {client[2:]} when framed")
    p.s.origin = client
    p.start()
    p.play(5, 3)
    p.close(through_window_manager=True)


def expect_counts(p, green, white):
    seen = (p.s.read_field(GREEN_FIELD), p.s.read_field(WHITE_FIELD))
    if seen != (str(green), str(white)):
        raise Failure(f"counts {seen}, expected {(green, white)}")


def expect_result(p, text):
    seen = p.s.read_field(RESULT_FIELD)
    if seen != text:
        raise Failure(f"result {seen!r}, expected {text!r}")


def expect_marker(shot, side, column, row):
    """A 13-pixel dot in the middle of the cell: outline at 20 and 32, fill
    between, the board's blue just outside, across and down."""
    x0, y0 = BOARD[0] + 50 * column, BOARD[1] + 50 * row
    for along in ("across", "down"):
        def pixel(offset):
            return shot.at(x0 + offset, y0 + 26) if along == "across" else shot.at(x0 + 26, y0 + offset)
        checks = [(19, BOARD_BACKGROUND), (20, (DISC_OUTLINE[side],)), (32, (DISC_OUTLINE[side],)),
                  (33, BOARD_BACKGROUND)] + [(i, (DISC_FILL[side],)) for i in range(22, 31)]
        for offset, allowed in checks:
            if pixel(offset) not in allowed:
                raise Failure(f"marker on {column},{row} {along} at {offset}: {pixel(offset)}, expected one of {allowed}")


SCENARIOS = {
    "first-move": first_move,
    "whole-game": whole_game,
    "pass-then-undo": pass_then_undo,
    "single-move-marker": single_move_marker,
    "dead-bands": dead_bands,
    "keyboard-game": keyboard_game,
    "moved-then-managed": moved_then_managed,
}
DOCS_SCENARIO, DOCS_SHOT = "single-move-marker", "screenshot"


def run(wixa, out, name, wm=None, scale=1.0, screen=None):
    variant = "".join([f"-{wm}" if wm else "", f"-x{scale:g}" if scale != 1 else "",
                       "-on-{}x{}".format(*screen) if screen else ""])
    log(f"== {name}{variant}")
    with Session(wixa, out, name + variant, wm=wm, scale=scale, screen=screen) as session:
        session.launch()
        SCENARIOS[name](Player(session))
    log(f"== {name}{variant}: passed")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wixa", required=True, help="the wixa executable")
    parser.add_argument("--out", help="folder for screenshots and logs (default: a temporary one)")
    parser.add_argument("--update-docs", action="store_true",
                        help="play the marker game and copy its window screenshot to docs/screenshot.png")
    parser.add_argument("--wm", choices=servers.X11, help="a window manager to run on the X server")
    parser.add_argument("--scale", type=float, default=1.0, help="QT_SCALE_FACTOR for wixa (default 1)")
    parser.add_argument("--screen", help="the X screen's size, WIDTHxHEIGHT (default: room for the window)")
    parser.add_argument("scenarios", nargs="*", metavar="SCENARIO", help=", ".join(SCENARIOS))
    args = parser.parse_args()
    unknown = [name for name in args.scenarios if name not in SCENARIOS]
    if unknown:
        parser.error(f"unknown scenario {', '.join(unknown)}")

    # Let a terminating signal unwind, so every process is cleaned up.
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))

    screen = tuple(int(n) for n in args.screen.split("x")) if args.screen else None
    with tempfile.TemporaryDirectory(prefix="wixa-e2e-") as scratch:
        out = Path(args.out or scratch)
        out.mkdir(parents=True, exist_ok=True)
        everything = [name for name in SCENARIOS if not (args.wm and name == "moved-then-managed")]
        names = [DOCS_SCENARIO] if args.update_docs else (args.scenarios or everything)
        try:
            for name in names:
                run(os.path.abspath(args.wixa), out, name, args.wm, args.scale, screen)
        except Failure as failure:
            kept = "" if args.out else " (removed: pass --out to keep them)"
            log(f"FAILED: {failure}\nscreenshots and logs in {out}{kept}")
            return 1
        if args.update_docs:
            shot = next(out.glob(f"{DOCS_SCENARIO}-*-{DOCS_SHOT}.png"))
            target = REPO / "docs" / "screenshot.png"
            target.parent.mkdir(exist_ok=True)
            shutil.copyfile(shot, target)
            log(f"copied {shot.name} to {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

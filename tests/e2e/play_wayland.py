#!/usr/bin/env python3
"""Plays the real wixa on GNOME's and KDE's Wayland compositors.

mutter or kwin_wayland runs nested in a private Xvfb: its output is a
window at 0,0 of the X server. No X tool reaches a Wayland client and the
compositor tells no client where its windows are, so everything here is
read off screenshots of that output, as a player sees it, and the game is
played with the pointer and keys that xdotool sends the compositor.

Each game checks, on the compositor's own picture:
  - the client area: the designed window where the program draws its own
    title bar, the designed window less a title bar where the compositor
    draws one, and nothing of the form cut off;
  - every pass notice over the game, centred on it, and modal: a click on
    a legal cell of the game window plays nothing;
  - after that click on the game window, Return still closes the notice;
  - the board after every move, against a model of the game;
  - a move by keys alone: Ctrl+N, the cursor shown and moved by the
    arrows, Return;
  - Ctrl+Q ends the program with status 0.
A run plays the pass game several times over in one wixa, starting each
game anew: an activation that goes wrong after a notice once in twenty
cannot hide.

With --maximised the window is maximised by the compositor's own means
instead (KDE's title bar double-clicked, GNOME's Super+Up), restored to its
designed picture pixel for pixel, and maximised again, where the grown form
is played: a square board at least twice its design, a row of pure black
and blue, the hover text following the pointer, a click on a grid line
that plays nothing, f4 by mouse, then the move by keys.

With --gnome-session mutter runs its Xwayland, as GNOME's own session
does, and wixa starts as GNOME's menu starts a program, with no platform
forced. It must print nothing, wear GNOME's title bars (mutter's frame on
Xwayland, or Qt's GNOME style on Wayland where Qt marks dialogs), and,
dragged off the output's centre, have every notice over it.

    play_wayland.py --wixa PATH --out DIR --compositor mutter-wayland|kwin-wayland
                    [--games N | --maximised] [--gnome-session]
"""

import argparse
import math
import os
import re
import subprocess
import sys
from pathlib import Path

from harness import servers
from harness.form import (BLACK, BLUE, BOARD, DESIGNED_OUTER, FORM, FORM_SIZE, RESULT_FIELD, START, TURN_FIELD,
                          WHITE_SIDE, YELLOW, half_up)
from harness.games import GREEN_PASSES
from harness.model import Model, legal_moves
from harness.nested import (BOARD_COLOURS, OUTPUT, PARKED, NestedSession, box_of, changed_box, crop, designed_window,
                            differs, find_any_board, find_board, inside, settled)
from harness.processes import WAIT, Failure, exit_on_signals, expect_exit, log, wait_for
from harness.screenshots import Shot, seen_board, wait_for_board

DESIGNED = DESIGNED_OUTER

# Green has no move after the eighth move: the pass notice, then white.
PASS_GAME = GREEN_PASSES


class Game:
    """One wixa on the compositor, played through its window's picture."""

    def __init__(self, session):
        self.s = session
        self.env = session.client_env
        self.centre_over_window = False  # see notice_placement
        self.placed_over_game = False  # whether the notice must rest over the game: see pass_game
        self.process = session.launch()
        self.model = Model()

    def alive(self):
        if self.process.poll() is not None:
            raise Failure(f"wixa exited with status {self.process.returncode}")
        return True

    def find_window(self, desktop):
        """Waits for the window; returns its outer rectangle on the output:
        everything that differs from the empty desktop."""
        def found():
            self.alive()
            return find_board(self.s.grab())
        self.place(wait_for("the wixa window on the compositor's output", found), 1)
        shot = settled(self.s, "the whole window drawn", lambda shot: self.alive() and self.form_drawn(shot)
                       and changed_box(desktop, shot))
        self.s.keep(shot, "window")
        self.outer = changed_box(desktop, shot)
        return self.outer

    def form_drawn(self, shot):
        """Whether the form's last control shows: the result field's white."""
        x, y, w, h = RESULT_FIELD
        return shot.raw(*self.at(x + w // 2, y + h // 2)) == (255, 255, 255)

    def place(self, board, k):
        """Where the form is drawn: the board's top left on the output, and
        the form's scale k, which wixa lays the whole form out at."""
        self.board, self.k = board, k
        self.origin = tuple(b - half_up(d * k) for b, d in zip(board, BOARD))

    def at(self, x, y):
        """The output's pixel in the middle of a design pixel of the form."""
        return tuple(o + int((v + 0.5) * self.k) for o, v in zip(self.origin, (x, y)))

    def on_board(self, x, y):
        """The output's pixel in the middle of a design pixel of the board."""
        return tuple(b + int((v + 0.5) * self.k) for b, v in zip(self.board, (x, y)))

    def click_form(self, x, y):
        self.s.click(*self.at(x, y))

    def cell_point(self, column, row):
        return self.on_board(50 * column + 26, 50 * row + 26)

    def click_cell(self, column, row, park=True):
        self.s.click(*self.cell_point(column, row), park=park)

    def board_seen(self, shot):
        # classify() reads the board's design pixels, wherever they are drawn.
        view = Shot(shot.width, shot.height, shot.pixels)
        view.on_board = lambda bx, by: shot.raw(*self.on_board(bx, by))
        return seen_board(view)

    def expect_board(self, what):
        def look():
            self.alive()
            shot = self.s.grab()
            return shot, self.board_seen(shot)
        return wait_for_board(what, self.model.picture(), look, self.s.keep)

    def start(self):
        x, y, w, h = START
        self.click_form(x + w // 2, y + h // 2)
        self.model.start()
        return self.expect_board("スタート")

    def play(self, column, row, check=True):
        """A move; returns whether a pass notice is due after it."""
        passes = self.model.play(column, row)
        if passes is None:
            raise Failure(f"scenario error: {column},{row} is no legal move")
        self.click_cell(column, row)
        if check and not passes:
            self.expect_board(f"{column},{row}")
        return passes

    def notice(self, shot, desktop):
        """Where the pass notice shows (its box, or None), and whether that
        is beside the game window: over the board, whatever is not the
        board's own colours; elsewhere, whatever differs from the empty
        desktop."""
        bx, by = self.board
        over_board = box_of(shot, lambda x, y: shot.raw(x, y) not in BOARD_COLOURS,
                            (bx + 3, by + 3, 397, 397))
        ox, oy, ow, oh = self.outer
        # The parked pointer, which mutter draws in whatever shape the
        # surface it last crossed set, is no window.
        pointer = (OUTPUT[0] - 48, OUTPUT[1] - 48, 48, 48)
        beside = box_of(shot, lambda x, y: not (ox <= x < ox + ow and oy <= y < oy + oh)
                        and not inside((x, y), pointer)
                        and differs(shot.raw(x, y), desktop.raw(x, y)), (0, 0, shot.width, shot.height), step=2)
        return over_board or beside, bool(beside)


def check_window(game, compositor):
    """The outer window is the designed one: the client area is the
    designed window less the frame, whoever draws it. Two things no
    client can know bend that a little: KWin 6 draws a pixel of border
    at each side, and GNOME's style in Qt 6.8 counts its drop shadow in
    the frame it reports, so the window keeps the controls' own margins
    and comes out a few pixels narrower. Within 4 pixels of the designed
    height, then: a blank band or a missing title bar is far more."""
    outer = game.outer
    if outer is None or abs(outer[3] - DESIGNED[1]) > 4 or not DESIGNED[0] - 8 <= outer[2] <= DESIGNED[0] + 4:
        raise Failure(f"window on {compositor} is {outer}, expected {DESIGNED[0]} x {DESIGNED[1]} outside")
    # Nothing of the form cut off: the form's own background shows right
    # of the board and below the fields.
    shot = game.s.grab()
    for x, y in ((BOARD[0] + 404 + 2, 447), (4, 452 + 25 + 2)):
        if shot.raw(*game.at(x, y)) != FORM:
            path = game.s.keep(shot, "cut-off")
            raise Failure(f"the form is cut off: no form at {x},{y} ({path})")
    log(f"  window {outer}, client area from {game.origin}")


def check_decoration(game, compositor, qt_version):
    """Who draws the title bar: KWin itself; on GNOME, Qt's GNOME-style
    decoration where Qt ships one (6.8 on), else its generic one. Read from
    the decoration plugin the running program has loaded."""
    loaded = loaded_plugins(game, "wayland-decoration-client")
    if compositor == "kwin-wayland":
        expected = []
    else:
        expected = ["adwaita"] if version(qt_version) >= (6, 8) else ["bradient"]
    if loaded != expected:
        raise Failure(f"title bar decoration {loaded or 'none of Qt'}, expected {expected or 'none of Qt'} "
                      f"with Qt {qt_version} on {compositor}")
    log(f"  title bar: {'Qt ' + loaded[0] if loaded else 'drawn by the compositor'}")


def loaded_plugins(game, folder):
    """The names of the Qt plugins of that folder the running wixa has
    loaded (libqxcb.so is "qxcb")."""
    maps = Path(f"/proc/{game.process.pid}/maps").read_text()
    return sorted(set(re.findall(rf"{folder}/lib([\w-]+)\.so", maps)))


def check_gnome_title_bars(game, qt_version):
    """In GNOME's own session the title bars are GNOME's: where Qt cannot
    mark a dialog (before 6.8) wixa runs on the session's Xwayland, where
    mutter frames its windows; from 6.8 on it is a Wayland client wearing
    Qt's GNOME style. Never Qt's generic one. Read from the plugins the
    running program loaded and, on Xwayland, from the frame mutter put on
    the window."""
    platforms = loaded_plugins(game, "platforms")
    decorations = loaded_plugins(game, "wayland-decoration-client")
    if version(qt_version) >= (6, 8):
        if platforms != ["qwayland-generic"] or decorations != ["adwaita"]:
            raise Failure(f"with Qt {qt_version} in GNOME's session wixa runs on {platforms} with the title bar "
                          f"{decorations or 'none of Qt'}, expected Wayland with Qt's GNOME style (adwaita)")
        log("  Wayland, title bar: Qt's GNOME style")
        return
    if platforms != ["qxcb"] or decorations:
        raise Failure(f"with Qt {qt_version} in GNOME's session wixa runs on {platforms} with the title bar "
                      f"{decorations or 'none of Qt'}, expected Xwayland and mutter's frame")
    extents = frame_extents(game)
    if not extents or extents[2] < 20:
        raise Failure(f"on Xwayland mutter put no title bar on the game window: frame extents {extents}")
    log(f"  Xwayland, title bar: mutter's own (frame extents {extents})")


def frame_extents(game):
    """Left, right, top and bottom of the frame mutter put on wixa's X
    window, as it tells the X server; None while it has none."""
    def xprop(*argv):
        return subprocess.run(["xprop", *argv], env=game.env, capture_output=True, text=True, timeout=WAIT).stdout
    for window in re.findall(r"0x[0-9a-f]+", xprop("-root", "_NET_CLIENT_LIST")):
        props = xprop("-id", window, "_NET_WM_PID", "_NET_FRAME_EXTENTS")
        if re.search(rf"_NET_WM_PID\(CARDINAL\) = {game.process.pid}\b", props):
            found = re.search(r"_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+)", props)
            return tuple(int(n) for n in found.groups()) if found else None
    return None


def drag_off_centre(game, desktop):
    """Drags the game window by its title bar to the right half of the
    output and lower down, so that a notice centred on the output instead
    of on the game is told apart. Returns once the board is drawn there.

    Where Qt draws the title bar, the program asks mutter to start the
    move once it has the press: the pointer moves only after mutter shows
    its grab by the pointer's shape, which it draws into its output."""
    s = game.s
    (ox, oy, ow, oh), bx = game.outer, game.board[0]
    target = (OUTPUT[0] - ow - 80, OUTPUT[1] - oh - 60)
    grip = game.at(60, -18)  # the title bar above the form, clear of its title and buttons
    moved = (grip[0] + target[0] - ox, grip[1] + target[1] - oy)
    s.move(*grip)
    around = (grip[0] - 8, grip[1] - 8, 40, 40)
    pointing = crop(s.grab(), around)
    s.run("xdotool", "mousedown", "1")
    try:
        wait_for("mutter to take the move", lambda: crop(s.grab(), around) != pointing, timeout=WAIT / 2)
    except Failure:
        raise Failure(f"a press on the title bar started no move ({s.keep(s.grab(), 'no-move')})")
    steps = [(grip[0] + (moved[0] - grip[0]) * i // 8, grip[1] + (moved[1] - grip[1]) * i // 8) for i in range(1, 9)]
    s.run("xdotool", *[word for x, y in steps for word in ("mousemove", str(x), str(y))], "mouseup", "1")
    s.move(*PARKED)
    last = {}

    def there():
        game.alive()
        last["shot"] = shot = s.grab()
        board = find_board(shot)
        return board if board and abs(board[0] - (bx + target[0] - ox)) <= 8 else None
    try:
        board = wait_for("the game window dragged off the output's centre", there, timeout=WAIT / 2)
    except Failure:
        raise Failure(f"the drag left the window where it was ({s.keep(last['shot'], 'drag')})")
    # Measured anew: the frame's shadow shows more over some of the
    # wallpaper than over the rest.
    game.outer = changed_box(desktop, last["shot"])
    game.place(board, 1)
    log(f"  dragged by its title bar to {game.outer[:2]}")


def pass_game(game, desktop, number):
    s = game.s
    game.start()
    for cell in PASS_GAME[:-1]:
        game.play(*cell, check=False)
    game.expect_board(f"game {number}, before the pass")
    game.play(*PASS_GAME[-1])
    # A compositor may show a new window growing or fading in: the notice
    # is read once its picture holds still.
    shot = settled(s, f"the pass notice in game {number}", lambda shot: game.alive() and game.notice(shot, desktop)[0])
    where, beside = game.notice(shot, desktop)
    if number == 1:
        s.keep(shot, "pass-notice")
    placed = notice_placement(game, where, beside)
    if placed and game.placed_over_game:
        # The pointer parked after the click that called the notice shows
        # in its new place at the compositor's next frame. A loaded machine
        # can hold that frame back past the three pictures that showed the
        # notice still; until then the pointer, over the board beside the
        # notice, reads as part of it. Where the notice belongs over the
        # game, it is read until it shows there, or fails where it stays.
        def over_the_game():
            game.alive()
            shot = s.grab()
            found = game.notice(shot, desktop)
            return found[0] and notice_placement(game, *found) is None and (shot, found)
        first = where
        try:
            shot, (where, beside) = wait_for(f"the pass notice in game {number} over the game", over_the_game)
            log(f"  game {number}: the notice first read at {first} shows at {where}")
            placed = None
        except Failure:
            s.keep(shot, f"misplaced-notice-{number}")
            game.placed_over_game = False  # the run fails already: the later games wait no more
    # A click on a cell green could have played, on the game window beside
    # the notice: blocked, it plays nothing, and the game window it
    # activated hands the keys back to the notice.
    free = [(c, r) for c, r in legal_moves(game.model.board, WHITE_SIDE)
            if not inside(game.cell_point(c, r), where)]
    # The compositor takes the click, and whatever activation it brings,
    # before the key that follows it.
    if free:
        game.click_cell(*free[0], park=False)
    s.key("Return")
    s.move(*PARKED)
    try:
        wait_for(f"Return to close the pass notice in game {number}",
                 lambda: game.alive() and not game.notice(s.grab(), desktop)[0])
    except Failure:
        shot = s.grab()
        path = s.keep(shot, "notice-stays")
        raise Failure(f"Return after a click on the game window left the pass notice open: "
                      f"{game.notice(shot, desktop)} ({path})")
    game.expect_board(f"game {number}, after the pass")
    return placed


def keyboard_game(game):
    """A move by keys alone: Ctrl+N starts a game and gives the board the
    focus, the cursor's yellow frame shows on its cell and follows the
    arrows, and Return plays there."""
    s = game.s

    def cursor_on(column, row):
        return s.grab().raw(*game.on_board(50 * column + 4, 50 * row + 26)) == YELLOW

    s.key("ctrl+n")
    game.model.start()
    game.expect_board("Ctrl+N")
    try:
        wait_for("the keyboard cursor on a1", lambda: cursor_on(0, 0))
        s.key(*["Right"] * 5, *["Down"] * 3)
        wait_for("the keyboard cursor on f4", lambda: cursor_on(5, 3))
    except Failure as failure:
        raise Failure(f"{failure} ({s.keep(s.grab(), 'no-cursor')})")
    s.key("Return")
    game.model.play(5, 3)
    game.expect_board("Return on f4")
    log("  by keys: Ctrl+N showed the cursor, the arrows moved it, Return played f4")


# ---------------------------------------------------------------- maximised

def expect_big_board(game, what, at_least=2):
    """Waits for a square board at least `at_least` times its design
    across; places the game's view on it: the board's side is ceil(403 k)."""
    last = {}

    def big():
        last["shot"] = game.s.grab()
        found = find_any_board(last["shot"])
        last["found"] = found
        if not found:
            return False
        (width, height) = found[1]
        return abs(width - height) <= 1 and width >= at_least * 403 and found
    try:
        corner, (width, height) = wait_for(f"a square board {what}", big, timeout=WAIT / 2)
    except Failure:
        raise Failure(f"{what}, the board is {last['found']}, expected square and at least {at_least} x 403 "
                      f"({game.s.keep(last['shot'], 'board-size')})")
    game.place(corner, (width - 0.5) / 403)
    log(f"  {what}: board {width} x {height} at {corner}, scale {game.k:.3f}")
    return last["shot"]


def expect_pure_row(game, shot):
    """A row through the first cells holds only black and blue: the nine
    lines and the eight cells between them, no blended pixel."""
    x0, y = game.board[0], game.on_board(0, 25)[1]
    row = [shot.raw(x, y) for x in range(x0, x0 + math.ceil(403 * game.k))]
    runs = [colour for i, colour in enumerate(row) if i == 0 or row[i - 1] != colour]
    if set(row) != {BLACK, BLUE} or runs != [BLACK, BLUE] * 8 + [BLACK]:
        others = sorted(set(row) - {BLACK, BLUE})
        raise Failure(f"a row across the board holds {len(runs)} runs and the colours {others} besides black "
                      f"and blue ({game.s.keep(shot, 'row')})")


def turn_field(game):
    """The turn field's inside as drawn: the hover text shows there."""
    x, y, w, h = TURN_FIELD
    (x0, y0), (x1, y1) = game.at(x + 3, y + 3), game.at(x + w - 4, y + h - 4)
    shot = game.s.grab()
    return b"".join(shot.pixels[3 * (row * shot.width + x0):3 * (row * shot.width + x1)] for row in range(y0, y1))


def expect_hover_follows(game):
    """The hover text follows the pointer through the scale: a cell green
    cannot play shows one text, f4 (one disc to turn) another, and back on
    a cell it cannot play the first text again."""
    s = game.s
    before = turn_field(game)
    s.move(*game.cell_point(5, 3))
    wait_for("the hover text for f4", lambda: turn_field(game) != before)
    f4 = turn_field(game)
    s.move(*game.cell_point(0, 0))
    wait_for("the hover text for a1", lambda: turn_field(game) != f4)
    nothing = turn_field(game)
    s.move(*game.cell_point(7, 7))
    s.move(*game.cell_point(5, 3))
    wait_for("the hover text for f4 again", lambda: turn_field(game) == f4)
    s.move(*game.cell_point(7, 7))
    wait_for("the hover text for h8, as for a1", lambda: turn_field(game) == nothing)
    s.move(*PARKED)  # off the board: the compositor draws the pointer into its output


def maximise(game, compositor, on, reached):
    """The compositor's own way: KDE's title bar double-clicked, GNOME's
    Super+Up to maximise and Super+Down to restore. Returns what
    reached() returns once the window shows it."""
    s = game.s
    if compositor == "kwin-wayland":
        x, y = game.outer[:2]
        s.run("xdotool", "mousemove", str(x + 60), str(y + 12), "click", "--repeat", "2", "--delay", "80", "1")
        s.move(*PARKED)
        return reached()
    s.key("super+Up" if on else "super+Down")
    shown = reached()
    # After its key binding nested mutter holds back the pointer's motion
    # until a button comes, then hands that button to wherever the pointer
    # rested before (seen in the protocol log: a click on スタート arrived
    # at the parked corner, its motion after it). A click where the pointer
    # rests lets the motion through: on the desktop, or maximised, in the
    # margin beside the form, where a click does nothing.
    s.run("xdotool", "click", "1")
    return shown


def maximised_game(game, compositor, desktop):
    """Maximised by the compositor, the whole form grows and plays: a
    square board at least twice its design, pure lines, hover, dead bands
    and a move by mouse (the keyboard game follows, at the same size).
    Restored, the window is its designed picture again, pixel for pixel."""
    s = game.s
    designed = s.grab()
    outer, k1_board = game.outer, game.board
    # The form to the pixel; around it the frame, whose shadow (where the
    # client draws one) lies over the desktop, which mutter redraws a shade
    # apart once a window has moved over it.
    form = (*game.origin, *FORM_SIZE)
    maximise(game, compositor, True, lambda: expect_big_board(game, "maximised"))
    game.outer = (0, 0, *OUTPUT)
    last = {}

    def restored():
        last["shot"] = shot = s.grab()
        return (find_board(shot) == k1_board and crop(shot, form) == crop(designed, form)
                and changed_box(designed_window(designed, outer), designed_window(shot, outer)) is None)

    def wait_restored():
        try:
            wait_for("the designed picture, restored", restored, timeout=WAIT / 2)
        except Failure:
            raise Failure(f"restored, the window differs from its designed picture "
                          f"({s.keep(designed, 'designed')}, {s.keep(last['shot'], 'restored')})")
    maximise(game, compositor, False, wait_restored)
    log("  restored: the designed picture, pixel for pixel")
    game.place(k1_board, 1)
    game.outer = outer
    maximise(game, compositor, True, lambda: expect_big_board(game, "maximised again"))
    game.start()
    expect_pure_row(game, s.grab())
    expect_hover_follows(game)
    log("  the hover text follows the pointer")
    s.click(*game.on_board(50 * 5 + 1, 50 * 3 + 26), park=False)  # on the grid line left of f4
    # wixa takes the pointer's events in turn: once the hover over c5 shows,
    # the click before it has been handled.
    on_line = turn_field(game)
    s.move(*game.cell_point(2, 4))
    try:
        wait_for("the hover text for c5 after the click", lambda: turn_field(game) != on_line)
    except Failure as failure:
        raise Failure(f"{failure} ({s.keep(s.grab(), 'no-hover')})")
    # The board as it is now, once the pointer mutter draws has left it.
    s.move(*PARKED)
    game.expect_board("a click on the grid line left of f4, which must play nothing")
    game.play(5, 3)  # f4 turns e4
    log("  a click on a grid line played nothing; f4 by mouse turned e4")
    s.keep(s.grab(), "maximised")


def notice_placement(game, where, beside):
    """None when the notice is centred over the game, else what is wrong.
    mutter centres an attached dialog on its parent by its own measure of
    the frame, a few pixels off the drawn window's middle: in GNOME's
    session, where the game window was dragged off the output's centre,
    the notice's centre has to lie over the game window."""
    ox, oy, ow, oh = game.outer
    x, y, w, h = where
    if beside:
        return f"the notice at {where} is not over the game at {game.outer}"
    if game.centre_over_window:
        if not inside((x + w / 2, y + h / 2), game.outer):
            return f"the notice at {where} has its centre off the game at {game.outer}"
        return None
    if abs((x + w / 2) - (ox + ow / 2)) > 3 or not (oy + oh / 4 <= y + h / 2 <= oy + oh * 3 / 4):
        return f"the notice at {where} is not centred on the game at {game.outer}"
    return None


def version(text):
    return tuple(int(part) for part in re.findall(r"\d+", text)[:2])


def client_can_place(compositor, qt_version):
    """Whether a client can have its dialog placed over its window here,
    and why. KWin places every transient window over its parent. mutter
    centres only windows it knows to be dialogs: a Wayland client says so
    through xdg-dialog, which mutter 46 and Qt 6.8 speak; mutter 43 knows
    only GTK's private protocol, which Qt does not speak."""
    if compositor == "kwin-wayland":
        return True, "KWin places a transient window over its parent"
    mutter = version(subprocess.run(["mutter", "--version"], capture_output=True, text=True).stdout)
    if mutter >= (46, 0) and version(qt_version) >= (6, 8):
        return True, f"mutter {mutter[0]} and Qt {qt_version} speak xdg-dialog"
    return False, (f"mutter {mutter[0]} with Qt {qt_version} has no protocol both speak for a dialog's "
                   "place, and mutter puts the notice where a new window goes")


def run(wixa, out, compositor, games, qt_version, maximised=False, gnome_session=False):
    name = compositor + ("-maximised" if maximised else "") + ("-gnome-session" if gnome_session else "")
    with NestedSession(wixa, out, name, compositor, gnome_session) as s:
        desktop = s.desktop
        game = Game(s)
        game.find_window(desktop)
        if gnome_session:
            said = s.game_log.read_text(errors="replace")
            if said:
                raise Failure(f"wixa wrote at start in GNOME's session: {said.strip()}")
            check_gnome_title_bars(game, qt_version)
            drag_off_centre(game, desktop)
            game.centre_over_window = True
        else:
            check_window(game, compositor)
            check_decoration(game, compositor, qt_version)
        misplaced = set()
        game.placed_over_game = gnome_session or client_can_place(compositor, qt_version)[0]
        if maximised:
            maximised_game(game, compositor, desktop)
            games = 0
        for number in range(1, games + 1):
            problem = pass_game(game, desktop, number)
            if problem:
                misplaced.add(problem.split(" at ")[0])
                log(f"  game {number}: {problem}")
        if games:
            log(f"  {games} pass games played; Return closed every notice after a click on the game window")
        keyboard_game(game)
        s.key("ctrl+q")
        try:
            expect_exit(game.process, "Ctrl+Q")
        except Failure as failure:
            shot = s.grab()
            shown = "still shows" if find_board(shot) else "no longer shows"
            raise Failure(f"{failure}; the output {shown} the board ({s.keep(shot, 'after-ctrl-q')})")
        log("  Ctrl+Q: wixa exited with status 0")
        return misplaced


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wixa", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--compositor", required=True, choices=servers.WAYLAND)
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--maximised", action="store_true",
                        help="instead of the pass games, the window maximised, restored and maximised again")
    parser.add_argument("--gnome-session", action="store_true",
                        help="mutter with its Xwayland, wixa started as GNOME's menu starts it, the game "
                             "window dragged off the output's centre; the notice must be over the game")
    parser.add_argument("--qt-version", required=True, help="the Qt wixa was built with")
    args = parser.parse_args()
    exit_on_signals()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    log(f"== {args.compositor}")
    try:
        misplaced = run(os.path.abspath(args.wixa), out, args.compositor, args.games, args.qt_version,
                        args.maximised, args.gnome_session)
    except Failure as failure:
        log(f"FAILED: {failure}\nscreenshots and logs in {out}")
        return 1
    if misplaced and args.gnome_session:
        log(f"FAILED: {'; '.join(sorted(misplaced))}: in GNOME's session wixa picks a platform that places it")
        return 1
    if misplaced:
        can, why = client_can_place(args.compositor, args.qt_version)
        if can:
            log(f"FAILED: {'; '.join(sorted(misplaced))} ({why})")
            return 1
        log(f"  not held against wixa: {why}")
    log(f"== {args.compositor}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())



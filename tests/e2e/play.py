#!/usr/bin/env python3
"""Plays the real wixa executable in a private X server, the way a person does.

Each scenario starts its own Xvfb, bare or under a window manager (openbox,
GNOME's mutter, KDE's KWin or the tiling i3), at a Qt scale factor of 1 or
more, or instead the tiling Wayland compositor sway, headless; launches wixa
on it, clicks the Start button and board cells with the pointer, looks at
the board in screenshots of the window, reads the text fields through the
clipboard (click, Ctrl+A, Ctrl+C), answers the pass notice by clicking its
OK button and finally closes the game with its Close button, expecting exit
status 0.

What the board must show after every step comes from a small model of the
game (harness/model.py), independent of the program's own code; the scenarios add
the facts known from games worked out by hand (counts, results, markers).
Some scenarios give the window another size (maximised, full screen,
tiled): the harness then reads the form's scale and corner off the window
and plays the board where wixa draws it.

    play.py --wixa PATH --out DIR [--wm openbox|mutter|kwin|i3|sway] [--scale S] [--screen WxH] SCENARIO...
                                                run scenarios (all by default)
    play.py --wixa PATH --update-docs           refresh docs/screenshot.png

Needs Xvfb, xdotool, xprop, xwininfo, wmctrl, libX11 and libXtst (for the
screen, pointer, keys and clipboard) and,
for --wm, that window manager (sway: with grim, wtype and wl-clipboard); Debian's
python3 with psutil. The servers come from the harness package beside it.
"""

import argparse
import os
import shutil
import sys
import tempfile
from pathlib import Path

from harness import servers
from harness.form import *  # noqa: the form's texts, places and colours
from harness.games import (FULL_BOARD, GREEN_PASSES, GREEN_PASSES_THEN_WHITE_MOVES, NEITHER_CAN_MOVE,
                           WHITE_SINGLE_MOVE, WHITE_WIPED_OUT)
from harness.model import legal_moves
from harness.player import Player
from harness.processes import Failure, exit_on_signals, log, wait_for
from harness.screenshots import classify, seen_board
from harness.sway import SwaySession
from harness.x11 import Session

REPO = Path(__file__).resolve().parents[2]


# ---------------------------------------------------------------- scenarios

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def icons_first_move_and_close(p):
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
    white_moves = GREEN_PASSES_THEN_WHITE_MOVES[-1]
    p.turn(*white_moves)
    after_pass = p.s.grab()
    p.play(*white_moves)
    p.undo()
    if seen_board(p.s.grab()) != seen_board(after_pass):
        raise Failure("Undo did not bring back the position of the pass")
    p.turn(5, 2)
    p.ignored(3, 3)
    p.play(5, 2)
    p.close()


def long_game(p, moves, green, white, result):
    """Start, then a long game by mouse: the board, Undo's state and the
    blank result field after every move, the fields' texts at the end."""
    p.start()
    for cell in moves[:-1]:
        p.play(*cell, read_texts=False)
    p.play(*moves[-1])
    expect_counts(p, green, white)
    expect_result(p, result)


def neither_can_move(p):
    """A game that ends with discs of both sides and empty cells left:
    after the last move the pass notice, then the result, and no click
    plays any more."""
    long_game(p, NEITHER_CAN_MOVE, 15, 44, WHITE_WINS)
    p.ignored(*next((c, r) for c in range(8) for r in range(8) if not p.model.board[c][r]))
    p.close()


def full_board_then_undo(p):
    """A whole game to a full board: the result; then Undo goes back two
    moves, to before green's last, and the result stays."""
    long_game(p, FULL_BOARD, 27, 37, WHITE_WINS)
    p.undo()
    expect_result(p, WHITE_WINS)
    p.close()


def undo_the_pass(p):
    """Undo of the move that made green pass: white to move again before it."""
    p.start()
    for cell in GREEN_PASSES:
        p.play(*cell)
    p.undo()
    p.play(*GREEN_PASSES[-1])  # the same move: the notice again
    p.close()


def single_move_marker(p):
    p.start()
    for cell in WHITE_SINGLE_MOVE[:-1]:
        p.play(*cell)
    shot = p.play(*WHITE_SINGLE_MOVE[-1])
    expect_marker(shot, WHITE_SIDE, 5, 5)
    # The picture for the docs: no field selected, the pointer on the marker.
    p.s.click_control(TURN_FIELD)
    p.s.key("shift+Tab")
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
    p.s.move_to(*p.s.screen_point(400, 485))
    p.s.run("xdotool", "windowfocus", "--sync", p.s.window)
    p.key_start()
    for cell in WHITE_WIPED_OUT[:-1]:
        p.key_play(*cell)
    p.key("Up", "Up")  # the cursor shows the side to move what a move there turns
    p.cursor = (1, 1)
    p.key_play(*WHITE_WIPED_OUT[-1])  # wipes white out: the notice, then nobody can move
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
    # The X server has moved it; wixa learns of it from an event it may not
    # have read yet on a slow build. A click comes after that event: once
    # Start has shown the board, wixa knows the window was moved.
    p.s.origin = p.s.geometry(p.s.window)
    p.start()
    p.s.wm = "openbox"
    p.s.start_window_manager()
    wait_for("openbox to frame the window", lambda: p.s.frame_extents() != (0, 0, 0, 0))
    # openbox writes the frame's extents before it has put the window in
    # the frame and mapped it there: a click in between finds no window.
    p.s.window_manager_round_trip()
    # Whatever wixa does about the frame it does before it takes a click
    # that comes after it; whatever openbox does about that, before it
    # answers a request that comes after that. Had wixa moved the window
    # meanwhile, the click would miss f4.
    p.s.origin = p.s.geometry(p.s.window)
    p.play(5, 3)
    p.s.window_manager_round_trip()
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


def framed_late(p):
    """openbox starts after the window has opened and frames it then: the
    outer frame is the designed one, as when openbox was there first."""
    if p.s.wm:
        raise Failure("scenario error: this game starts its own window manager")
    p.s.wm = "openbox"
    p.s.start_window_manager()
    wait_for("openbox to frame the window", lambda: p.s.frame_extents() != (0, 0, 0, 0))
    p.s.check_outer_frame()
    # The window's first framing is this one: its form's scale is 1 at the
    # designed window less this frame.
    del p.s.first_frame
    p.s.measure()
    p.start()
    p.play(5, 3)
    p.close(through_window_manager=True)


def framed_in_order(p):
    """A window manager frames the window in a set order (scripted_wm.py):
    however the steps come, the window has been fitted to its frame by the
    time the player sees it (the harness checks the outer frame and the
    board where the form's scale for that window puts it at launch), and
    plays there."""
    p.start()
    p.play(5, 3)
    p.close()


# --- a window of another size: maximised, full screen or tiled

def board_extent(shot, view):
    """The board's black border as seen across and down its middle, in
    device pixels: (width, height)."""
    left, top = view.board_device_origin()
    middle = view.board_edge(226)  # through the middle of a cell, clear of the lines
    span = view.board_edge(403) + 8

    def black_run(pixels):
        black = [i for i, pixel in enumerate(pixels) if pixel == BLACK]
        return black[-1] - black[0] + 1 if black else 0
    across = [shot.raw(x, top + middle) for x in range(max(0, left - 4), min(shot.width, left + span))]
    down = [shot.raw(left + middle, y) for y in range(max(0, top - 4), min(shot.height, top + span))]
    return black_run(across), black_run(down)


def expect_big_board(p, at_least):
    """The board square, and at least `at_least` times its design across."""
    view = p.s.view

    def square():
        width, height = board_extent(p.s.grab(), view)
        return abs(width - height) <= 1 and width >= at_least * 403 * view.ratio and (width, height)
    try:
        width, height = wait_for("a square board of the new size", square, timeout=WAIT_SHORT)
    except Failure:
        path = p.s.keep(p.s.grab(), "board-size")
        raise Failure(f"the board is {board_extent(p.s.grab(), view)} device pixels at {view}, "
                      f"expected square and at least {at_least} x 403 ({path})")
    log(f"  board {width} x {height} device pixels")


def expect_margins_painted(p):
    """Around the form, the window shows the form's background: nothing of
    it is left unpainted (black) once wixa has painted at its size."""
    view = p.s.view
    x0, y0 = view.device(view.corner)
    x1, y1 = view.device(tuple(c + half_up(d * view.k) for c, d in zip(view.corner, view.designed)))

    def unpainted(shot):
        background = shot.raw(0, 0)
        if background == BLACK:
            return "the window's corner is black"
        for y in range(0, shot.height, 3):
            for x in range(0, shot.width, 3):
                if not (x0 <= x < x1 and y0 <= y < y1) and shot.raw(x, y) != background:
                    return f"pixel {x},{y} beside the form is {shot.raw(x, y)}, not the background {background}"
        return None
    last = {}

    def painted():
        last["shot"] = p.s.grab()
        last["fault"] = unpainted(last["shot"])
        return last["fault"] is None
    try:
        wait_for("the window painted around the form", painted, timeout=WAIT_SHORT)
    except Failure:
        raise Failure(f"{last['fault']} ({p.s.keep(last['shot'], 'unpainted')})")


def plays_at_any_size(p, at_least=2):
    """What the scaled form must do: a square board at least twice its
    design, pure lines, hover, dead bands, a move by mouse, the keyboard
    cursor and a move by keys."""
    expect_big_board(p, at_least)
    p.start()  # the grid row: only black and blue, every line in place
    p.turn(2, 4)
    p.press(50 * 5 + LINE_CENTRE, 50 * 3 + 26)  # on the grid line left of f4
    p.play(5, 3)  # f4 turns e4
    p.key_start()
    p.expect_cursor()
    p.key_play(5, 3)


def maximised(p):
    """Maximised by the window manager, the form grows with the window and
    plays; restored, the window is the designed picture again."""
    designed = p.s.grab()
    size = p.s.origin[2:]
    maximise = ["wmctrl", "-i", "-r", p.s.window, "-b"]
    p.s.run(*maximise, "add,maximized_vert,maximized_horz")
    p.s.resized("maximised", lambda now: now[0] > 2 * size[0])
    expect_big_board(p, 2)
    p.s.run(*maximise, "remove,maximized_vert,maximized_horz")
    p.s.resized("restored", lambda now: tuple(now) == tuple(size))
    expect_same_picture(p, designed, "restored")
    p.s.run(*maximise, "add,maximized_vert,maximized_horz")
    p.s.resized("maximised again", lambda now: now[0] > 2 * size[0])
    plays_at_any_size(p)
    p.close()


def full_screen(p):
    """The platform's full-screen key fills the screen with the form;
    Escape gives the window back its size and its designed picture."""
    designed = p.s.grab()
    size = p.s.origin[2:]
    p.key("F11")
    p.s.resized("full screen", lambda now: tuple(now) == p.s.screen)
    expect_big_board(p, 2)
    p.s.keep(p.s.grab(), "full-screen")
    p.key("Escape")
    p.s.resized("back from full screen", lambda now: tuple(now) == tuple(size))
    expect_same_picture(p, designed, "back from full screen")
    p.key("F11")
    p.s.resized("full screen again", lambda now: tuple(now) == p.s.screen)
    plays_at_any_size(p)
    p.key("Escape")
    p.s.resized("back again", lambda now: tuple(now) == tuple(size))
    p.close()


def tiled(p):
    """A tiling window manager sizes the window itself: wixa never asks for
    another size, fills what it is given, and leaves nothing unpainted."""
    if p.s.view.k < 2:
        raise Failure(f"the tiled window is no larger than the design: {p.s.view}")
    expect_big_board(p, 2)
    expect_margins_painted(p)
    plays_at_any_size(p)
    expect_margins_painted(p)
    p.close()


def expect_same_picture(p, before, what):
    def same():
        shot = p.s.grab()
        return shot.pixels == before.pixels and shot.width == before.width and shot
    try:
        wait_for(f"the designed picture {what}", same, timeout=WAIT_SHORT)
    except Failure:
        raise Failure(f"{what}, the window differs from its designed picture "
                      f"({p.s.keep(before, 'designed')}, {p.s.keep(p.s.grab(), what.replace(' ', '-'))})")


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
    "icons-first-move-and-close": icons_first_move_and_close,
    "whole-game": whole_game,
    "pass-then-undo": pass_then_undo,
    "neither-can-move": neither_can_move,
    "full-board-then-undo": full_board_then_undo,
    "undo-the-pass": undo_the_pass,
    "single-move-marker": single_move_marker,
    "dead-bands": dead_bands,
    "keyboard-game": keyboard_game,
    "moved-then-managed": moved_then_managed,
    "framed-late": framed_late,
    "framed-in-order": framed_in_order,
    "maximised": maximised,
    "full-screen": full_screen,
    "tiled": tiled,
}
# Scenarios that need a window manager of a kind, and what the others leave out.
NEEDS = {"moved-then-managed": lambda wm: wm is None, "framed-late": lambda wm: wm is None,
         "framed-in-order": lambda wm: (wm or "").startswith("scripted-"),
         "maximised": lambda wm: wm in ("openbox", "mutter", "kwin"),
         "full-screen": lambda wm: wm is not None and wm not in servers.TILING,
         "tiled": lambda wm: wm in servers.TILING}
WAIT_SHORT = 10
DOCS_SCENARIO, DOCS_SHOT = "single-move-marker", "screenshot"


def run(wixa, out, name, wm=None, scale=1.0, screen=None):
    variant = "".join([f"-{wm}" if wm else "", f"-x{scale:g}" if scale != 1 else "",
                       "-on-{}x{}".format(*screen) if screen else ""])
    log(f"== {name}{variant}")
    if wm == "sway":
        session = SwaySession(wixa, out, name + variant)
    else:
        session = Session(wixa, out, name + variant, wm=wm, scale=scale, screen=screen)
    with session:
        session.launch()
        SCENARIOS[name](Player(session))
    log(f"== {name}{variant}: passed")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wixa", required=True, help="the wixa executable")
    parser.add_argument("--out", help="folder for screenshots and logs (default: a temporary one)")
    parser.add_argument("--update-docs", action="store_true",
                        help="play the marker game and copy its window screenshot to docs/screenshot.png")
    parser.add_argument("--wm", choices=servers.X11 + ("sway",),
                        help="a window manager to run on the X server, or sway: a headless Wayland compositor instead")
    parser.add_argument("--scale", type=float, default=1.0, help="QT_SCALE_FACTOR for wixa (default 1)")
    parser.add_argument("--screen", help="the X screen's size, WIDTHxHEIGHT (default: room for the window)")
    parser.add_argument("scenarios", nargs="*", metavar="SCENARIO", help=", ".join(SCENARIOS))
    args = parser.parse_args()
    unknown = [name for name in args.scenarios if name not in SCENARIOS]
    if unknown:
        parser.error(f"unknown scenario {', '.join(unknown)}")

    exit_on_signals()

    screen = tuple(int(n) for n in args.screen.split("x")) if args.screen else None
    with tempfile.TemporaryDirectory(prefix="wixa-e2e-") as scratch:
        out = Path(args.out or scratch)
        out.mkdir(parents=True, exist_ok=True)
        everything = [name for name in SCENARIOS if NEEDS.get(name, lambda wm: wm not in servers.TILING)(args.wm)]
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

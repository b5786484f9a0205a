#!/usr/bin/env python3
"""Plays a whole game of the real wixa by touch alone on KWin's Wayland
compositor, nested in a private Xvfb: real touch-screen input, injected
through KWin's fake-input protocol (harness.kwin_touch), which KWin hands
to wixa as wl_touch events.

A finger shows the count under it before it plays: the game checks
  - スタート answers a tap;
  - the turn field under the finger while it rests on the cell, before it
    lifts, for every move;
  - a finger slid off a legal cell onto one with no move plays nothing;
  - the board after every lift, against a model of the game;
  - the turn field after every move: the side to move next, never the one
    that just moved;
  - the pass notice's OK answers a tap, and the result shows;
  - that every touch reached wixa as touch: its WAYLAND_DEBUG log shows
    wl_touch down and up for it and no pointer event;
  - 閉じる answers a tap, and wixa ends with status 0.
The fields are read as the other games read them, copied out through the
clipboard: clicked into with the pointer before a finger lands, then
copied by keys while it rests or after it has lifted. The pointer is
parked off the window for every touch.

    play_by_touch.py --wixa PATH --out DIR
"""

import argparse
import re
import subprocess
import sys
import time
from pathlib import Path

from harness.form import CLOSE, GREEN_WINS, RESULT_FIELD, START, TURN_FIELD, TURN_PREFIX
from harness.games import WHITE_WIPED_OUT
from harness.kwin_touch import TouchScreen
from harness.model import flips, legal_moves
from harness.nested import PARKED, NestedSession, settled
from harness.player import ok_button
from harness.processes import WAIT, Failure, LogReader, exit_on_signals, expect_exit, log, wait_for
from harness.screenshots import Shot
from play_wayland import Game

# The compositor's protocol log lines for wixa's seat: events wixa got.
# The lines of wixa's WAYLAND_DEBUG log for events it got on its seat's
# touch and pointer: "[ 1234.567] wl_touch@31.down(...)" in libwayland 1.21,
# "[1234.567] {Default Queue} wl_touch#31.down(...)" in 1.23. Requests it
# sent show " -> ".
TOUCH_EVENT = re.compile(r"^\[[\d. ]+\]\s+(?:\{[^}]*\}\s+)?wl_touch[@#]\d+\.(\w+)\(")
POINTER_EVENT = re.compile(r"^\[[\d. ]+\]\s+(?:\{[^}]*\}\s+)?wl_pointer[@#]\d+\.(\w+)\(")


def cell_name(cell):
    return f"{'abcdefgh'[cell[0]]}{cell[1] + 1}"


class WaylandLog:
    """wixa's WAYLAND_DEBUG log, read from a mark on."""

    def __init__(self, path):
        self.reader = LogReader(path)

    def mark(self):
        return len(self.reader.lines())

    def events(self, pattern, since):
        return [match.group(1) for line in self.reader.lines()[since:] if (match := pattern.search(line))]


class TouchGame:
    def __init__(self, session, touch):
        self.s, self.touch = session, touch
        self.game = Game(session)
        self.model = self.game.model
        self.wire = WaylandLog(session.game_log)

    def park(self):
        """The pointer off every window, and wixa told so: a touch that
        came as the pointer would show up as pointer events after this."""
        self.s.move(*PARKED)

        def left():
            crossings = [kind for kind in self.wire.events(POINTER_EVENT, 0) if kind in ("enter", "leave")]
            return not crossings or crossings[-1] == "leave"
        wait_for("the pointer to leave wixa's window", left)

    def finger(self, send, what, expected):
        """One touch step, sent by `send`; waits until wixa has the touch
        events `expected` and checks that no pointer event came with them."""
        since = self.wire.mark()
        send()
        wait_for(f"wixa to get the touch of {what}",
                 lambda: all(kind in self.wire.events(TOUCH_EVENT, since) for kind in expected))
        pointer = self.wire.events(POINTER_EVENT, since)
        if pointer:
            raise Failure(f"{what} reached wixa as the pointer too: {pointer}")

    def down(self, point, what):
        self.finger(lambda: self.touch.down(*point), f"the finger down on {what}", ("down",))

    def lift(self, what):
        self.finger(self.touch.up, f"the finger lifted from {what}", ("up",))

    def focus_field(self, rect):
        """Clicks into a field, and parks the pointer again."""
        x, y, w, h = rect
        self.s.click(*self.game.at(x + w // 2, y + h // 2), park=False)
        self.park()

    def copy_field(self):
        """The text of the field that has the focus, copied out through the
        clipboard by keys: KWin takes no pointer button while a finger is
        down, so a field to be read under the finger is focused before."""
        sentinel = f"<nothing copied {time.monotonic()}>"
        env = self.s.client_env
        subprocess.run(["wl-copy", sentinel], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=WAIT, check=True)

        def pasted():
            return subprocess.run(["wl-paste", "-n"], env=env, capture_output=True, timeout=WAIT).stdout.decode()
        wait_for("the clipboard to hold the marker text", lambda: pasted() == sentinel)
        self.s.key("ctrl+a", "ctrl+c")
        return wait_for("a copy from the focused field", lambda: (pasted() != sentinel) and (pasted(),))[0]

    def read_field(self, rect):
        self.focus_field(rect)
        return self.copy_field()

    def turn_text(self, column, row):
        turn = self.model.turn
        return TURN_PREFIX[turn] + str(len(flips(self.model.board, turn, column, row)))

    def tap_form(self, rect, what):
        x, y, w, h = rect
        self.down(self.game.at(x + w // 2, y + h // 2), what)
        self.lift(what)

    def expect_turn_field(self, expected, what):
        text = self.copy_field()
        if text != expected:
            raise Failure(f"turn field {what}: {text!r}, expected {expected!r}")

    def move(self, column, row, slide_from=None):
        """A finger on the cell, the count read under it, then lifted;
        with `slide_from`, the finger lands on that legal cell first, and is
        slid off it onto this one."""
        point = self.game.cell_point(column, row)
        name = cell_name((column, row))
        self.focus_field(TURN_FIELD)
        if slide_from:
            start = cell_name(slide_from)
            self.down(self.game.cell_point(*slide_from), start)
            self.expect_turn_field(self.turn_text(*slide_from), f"under the finger on {start}")
            self.finger(lambda: self.touch.move(*point), f"the finger slid to {name}", ("motion",))
        else:
            self.down(point, name)
        under = self.turn_text(column, row)
        self.expect_turn_field(under, f"under the finger on {name}")
        self.lift(name)
        return under

    def notice_ok(self, desktop):
        """Taps the pass notice's OK, found on the compositor's picture."""
        shot = settled(self.s, "the pass notice", lambda shot: self.game.alive() and self.game.notice(shot, desktop)[0])
        self.s.keep(shot, "pass-notice")
        (x, y, w, h), _ = self.game.notice(shot, desktop)
        box = Shot(w, h, b"".join(shot.pixels[3 * (row * shot.width + x):3 * (row * shot.width + x + w)]
                                  for row in range(y, y + h)))
        left, top, right, bottom = ok_button(box)
        point = (x + (left + right) // 2, y + (top + bottom) // 2)
        self.down(point, "OK")
        self.lift("OK")
        wait_for("the tapped notice to close", lambda: self.game.alive() and not self.game.notice(self.s.grab(), desktop)[0])


def play(s):
    touch = TouchScreen(Path(s.client_env["XDG_RUNTIME_DIR"]) / s.client_env["WAYLAND_DISPLAY"])
    try:
        t = TouchGame(s, touch)
        t.game.find_window(s.desktop)
        # KWin puts its pointer over a new window: off it, before any touch.
        t.park()
        t.tap_form(START, "スタート")
        t.model.start()
        t.game.expect_board("スタート by touch")
        log("  スタート answers a tap")

        for number, (column, row) in enumerate(WHITE_WIPED_OUT):
            if number == 0:
                # Slid off a legal cell onto a taken one: nothing is played.
                slide_from = next(iter(legal_moves(t.model.board, t.model.turn)))
                t.move(4, 4, slide_from=slide_from)
                # The copy is handled after the lift: the board has had it.
                after = t.copy_field()
                if after != t.turn_text(4, 4):
                    raise Failure(f"turn field after a lift that played nothing: {after!r}")
                if t.game.board_seen(s.grab()) != t.model.picture():
                    raise Failure(f"a finger slid off a legal cell played ({s.keep(s.grab(), 'slid-off')})")
                log(f"  a finger slid from {cell_name(slide_from)} onto e5 and lifted: nothing played, {after!r}")
            mover = t.model.turn
            under = t.move(column, row)
            passes = t.model.play(column, row)
            if passes is None:
                raise Failure(f"scenario error: {column},{row} is no legal move")
            if passes:
                t.notice_ok(s.desktop)
            t.game.expect_board(f"move {number + 1} by touch")
            after = t.read_field(TURN_FIELD)
            expected = TURN_PREFIX[t.model.turn] + "0"
            if after != expected:
                raise Failure(f"turn field after the move at {column},{row}: {after!r}, expected {expected!r}")
            log(f"  {'green' if mover < 0 else 'white'} {cell_name((column, row))}: {under!r} under the finger, "
                f"{after!r} after{', the notice tapped away' if passes else ''}")
        result = t.read_field(RESULT_FIELD)
        if result != GREEN_WINS:
            raise Failure(f"the result field shows {result!r}, expected {GREEN_WINS!r}")
        log(f"  the result: {result}")
        t.tap_form(CLOSE, "閉じる")
        expect_exit(t.game.process, "閉じる tapped")
        log("  閉じる answers a tap: wixa exited with status 0")
    finally:
        touch.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wixa", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    exit_on_signals()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    try:
        with NestedSession(args.wixa, out, "kwin-touch", "kwin-wayland", fake_input=True) as s:
            s.client_env["WAYLAND_DEBUG"] = "client"
            log("== kwin-wayland, by touch")
            play(s)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The desktop harness's Player, in a page: the same steps against the
same model, with what differs in the browser. A field's text comes from
the accessibility tree, where it follows the game as soon as wixa has
written it: each is waited for. The pass notice is answered by a chosen
input. Touch plays by a finger's lift."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness.form import (CLOSE, NOTICE_TITLE, RESULT_FIELD, SIDE_NAME, TURN_FIELD, TURN_PREFIX,  # noqa: E402
                          GREEN_FIELD, WHITE_FIELD)
from harness.model import flips, legal_moves  # noqa: E402
from harness.player import Player, ok_button  # noqa: E402
from harness.processes import WAIT, Failure, log, wait_for  # noqa: E402
from harness.screenshots import field_is_blank, seen_board, undo_looks_enabled  # noqa: E402


class WebPlayer(Player):
    def __init__(self, session, answer="Return"):
        super().__init__(session)
        self.answer = answer  # how the pass notice is answered: Return, Space, click or tap
        self.notices = 0

    def field(self, rect, expected, what):
        """Waits for a field to read `expected`; fails with what it read last."""
        seen = {}

        def reads():
            seen["text"] = self.s.read_field(rect)
            return seen["text"] == expected
        try:
            wait_for(f"the field to read {expected!r} {what}", reads, timeout=WAIT / 2)
        except Failure:
            raise Failure(f"{what}: the field at {rect} reads {seen.get('text')!r}, expected {expected!r}") from None

    def expect_fields(self, what, read_texts=True):
        green, white = self.model.counts()
        shot = self.s.grab()
        if self.model.undo_enabled != undo_looks_enabled(shot):
            raise Failure(f"Undo should be {'enabled' if self.model.undo_enabled else 'disabled'} after {what}")
        if not self.model.result and not field_is_blank(shot, RESULT_FIELD):
            raise Failure(f"the result field shows text after {what}, with no result yet")
        if not read_texts:
            return
        self.field(GREEN_FIELD, str(green), f"green's count after {what}")
        self.field(WHITE_FIELD, str(white), f"white's count after {what}")
        self.field(RESULT_FIELD, self.model.result, f"the result after {what}")

    def expected_turn(self, column, row):
        return TURN_PREFIX[self.model.turn] + str(len(flips(self.model.board, self.model.turn, column, row)))

    def turn(self, column, row):
        """Hovering a cell shows the side to move and how many discs it would turn."""
        self.s.hover_cell(column, row)
        self.field(TURN_FIELD, self.expected_turn(column, row), f"with the pointer on {column},{row}")

    def answer_notice(self, what):
        """The notice opens over the game and is modal: a click on the
        board behind it plays nothing; then the chosen input answers it."""
        wait_for(f"the pass notice after {what}", self.s.notice_open)
        self.notices += 1
        # The program's icon, given to the form once its first frame showed,
        # is in the notice's title bar; Qt's logo would say it never came.
        icon = self.s.title_bar_icon(NOTICE_TITLE)
        if icon != "png":
            raise Failure(f"the pass notice's title bar shows {icon!r}, not the program's icon (a PNG)")
        x, y, width, height = self.s.geometry(NOTICE_TITLE)
        self.s.keep(self.s.grab(), f"pass-notice-{self.answer}")
        released = self.s.releases()
        self.click_behind_notice(self.s.geometry(NOTICE_TITLE, outer=True))
        # The click behind reached the page; the game must still be waiting.
        wait_for("the click behind the notice to reach the page", lambda: self.s.releases() > released)
        self.s.page.next_frame()
        if not self.s.notice_open():
            raise Failure(f"a click on the board behind the pass notice closed it after {what}")
        if self.answer not in ("click", "tap"):
            # The click took the page's focus to the game's window, which the
            # notice blocks; the page hands it back to the notice, and the
            # keys go there again. (A player's key comes long after.)
            def keys_to_notice():
                window = self.s.keys_window()
                return window == {"title": NOTICE_TITLE, "blocked": False}
            wait_for("the keys to go to the pass notice again after the click behind it", keys_to_notice)
        if self.answer in ("click", "tap"):
            left, top, right, bottom = ok_button(self.s.grab(NOTICE_TITLE))
            point = (x + (left + right) // 2, y + (top + bottom) // 2)
            (self.s.click_at if self.answer == "click" else self.s.tap_at)(*point)
        else:
            self.s.key(self.answer)
        wait_for(f"the pass notice to close on {self.answer}", lambda: not self.s.notice_open())
        log(f"  pass notice after {what} answered by {self.answer}")

    def click_behind_notice(self, notice):
        """The notice is modal: a click (or, where the notice is answered by
        a tap, a tap) on a cell beside it where the side to move could play
        plays nothing. The board is compared with the model once the
        notice is closed."""
        x, y, width, height = notice
        board = self.model.board
        cells = legal_moves(board, self.model.turn) + [(c, r) for r in range(8) for c in range(8) if not board[c][r]]
        for cell in cells:
            px, py = self.s.board_point(*cell)
            if not (x <= px < x + width and y <= py < y + height):
                log(f"  {'tap' if self.answer == 'tap' else 'click'} on {cell} while the notice is open")
                (self.s.tap_at if self.answer == "tap" else self.s.click_at)(px, py)
                return
        raise Failure("the notice covers the whole board")

    # --- by touch alone

    def touch_play(self, column, row):
        """A finger lands on the cell, the count under it shows, and the
        lift plays."""
        what = f"touch {SIDE_NAME[self.model.turn]} {column},{row}"
        expected = self.expected_turn(column, row)
        passes = self.model.play(column, row)
        if passes is None:
            raise Failure(f"scenario error: {what} is no legal move")
        before = seen_board(self.s.grab())
        x, y = self.s.board_point(column, row)
        self.s.touch_down_at(x, y)
        self.field(TURN_FIELD, expected, f"with a finger on {column},{row}")
        if seen_board(self.s.grab()) != before:
            raise Failure(f"a finger resting on {column},{row} changed the board")
        self.s.touch_up()
        if passes:
            self.answer_notice(what)
        shot = self.expect_board(what)
        self.expect_fields(what)
        return shot

    def touch_slide_off(self, column, row, to):
        """A finger on a legal cell shows its count, slides to `to` (a
        board point, a grid line or off the board) and lifts there: nothing
        plays."""
        if not flips(self.model.board, self.model.turn, column, row):
            raise Failure(f"scenario error: {column},{row} is no legal move")
        before = seen_board(self.s.grab())
        self.s.touch_down_at(*self.s.board_point(column, row))
        self.field(TURN_FIELD, self.expected_turn(column, row), f"with a finger on {column},{row}")
        self.s.touch_move_at(*to)
        self.s.touch_up()
        self.s.page.next_frame()  # a move the lift played would be painted by now
        self.expect_fields(f"a slide from {column},{row} to {to}")
        if seen_board(self.s.grab()) != before:
            raise Failure(f"a finger slid off {column},{row} to {to} and lifted, and the board changed")

    def legal(self):
        return legal_moves(self.model.board, self.model.turn)

    def close_button(self):
        self.s.click_control(CLOSE)

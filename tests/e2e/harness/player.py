"""A player of a scenario: each step is taken in the game and in the model
side by side, and what the window shows is checked against the model."""

from .form import *  # noqa: the form's texts, places and colours
from .model import Model, flips, legal_moves
from .processes import WAIT, Failure, expect_exit, log, wait_for
from .screenshots import field_is_blank, seen_board, undo_looks_enabled, wait_for_board


class Player:
    """Runs a scenario's steps against the game and the model side by side."""

    def __init__(self, session):
        self.s = session
        self.model = Model()
        self.cursor = (0, 0)  # the board cursor's cell, for keyboard play

    def shows_model(self, timeout):
        """Whether the board comes to show what the model expects in time."""
        try:
            wait_for("the board", lambda: seen_board(self.s.grab()) == self.model.picture(), timeout=timeout)
            return True
        except Failure:
            return False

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

    def expect_fields(self, what, read_texts=True):
        """Undo's state and a blank result field as drawn; then, unless
        told not to, the fields' texts as copied out of them."""
        green, white = self.model.counts()
        shot = self.s.grab()
        if self.model.undo_enabled != undo_looks_enabled(shot):
            raise Failure(f"Undo should be {'enabled' if self.model.undo_enabled else 'disabled'} after {what}")
        if not self.model.result and not field_is_blank(shot, RESULT_FIELD):
            raise Failure(f"the result field shows text after {what}, with no result yet")
        if not read_texts:
            return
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
        name = self.s.shown_name(notice)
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
        """On a scaled screen or form the grid is drawn at device pixels:
        along a row through the first cells every pixel is black or blue,
        and each line covers the device pixels of its three design ones,
        ceil(e * ratio * scale) for each edge e, with no blend at either side."""
        view = self.s.view
        left, top = view.board_device_origin()
        y = top + view.board_edge(25)
        seen = [shot.raw(left + x, y) for x in range(view.board_edge(403))]
        expected = [BLUE] * len(seen)
        for i in range(9):
            for x in range(view.board_edge(50 * i), view.board_edge(50 * i + 3)):
                expected[x] = BLACK
        if seen != expected:
            wrong = [x for x in range(len(seen)) if seen[x] != expected[x]]
            raise Failure(f"scaled grid row: device pixels {wrong[:8]} are {[seen[x] for x in wrong[:8]]}")

    def check_sharp(self, shot):
        """At 2 the board is painted at the screen's resolution, not blown
        up from the 1x picture: in the watermark's letters and round the
        start position's discs, many of the blocks of device pixels that
        show one design pixel (2 x 2 at scale 1) hold more than one colour."""
        view = self.s.view
        left, top = view.board_device_origin()
        edge = view.board_edge

        def mixed(x0, y0, x1, y1):
            count = 0
            for y in range(y0, y1):
                for x in range(x0, x1):
                    block = {shot.raw(left + i, top + j) for i in range(edge(x), edge(x + 1))
                             for j in range(edge(y), edge(y + 1))}
                    count += len(block) > 1
            return count

        for what, area in (("the watermark", (4, 112, 398, 148)), ("the start discs", (153, 153, 247, 247))):
            if mixed(*area) < 20:
                raise Failure(f"{what} is drawn in 2 x 2 blocks at scale 2, not at the screen's resolution")

    # --- steps

    def start(self):
        self.s.click_control(START)
        self.model.start()
        if not self.shows_model(WAIT):
            # A click is sent once: one that got lost is a fault to find.
            path = self.s.keep(self.s.grab("root"), "start-lost")
            raise Failure(f"the click on スタート did not reach wixa; {self.s.focus_report()} ({path})")
        shot = self.expect_board("Start")
        if self.s.view.ratio * self.s.view.k != 1:
            self.check_scaled_grid(shot)
        if self.s.scale == 2:
            self.check_sharp(shot)

    def play(self, column, row, read_texts=True):
        """A move by the mouse: the board after it against the model, and
        the fields (their texts copied out unless `read_texts` is false: a
        long game reads them at its end)."""
        what = f"move {SIDE_NAME[self.model.turn]} {column},{row}"
        passes = self.model.play(column, row)
        if passes is None:
            raise Failure(f"scenario error: {what} is no legal move")
        self.s.click_cell(column, row)
        if passes:
            self.answer_notice(what)
        shot = self.expect_board(what)
        self.expect_fields(what, read_texts)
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
        self.s.key(*names)

    def key_start(self):
        """New, the platform's key for スタート, which also gives the board the focus."""
        self.key("ctrl+n")
        self.model.start()
        self.expect_board("ctrl+n")

    def expect_cursor(self):
        """The keyboard cursor's yellow frame on its cell."""
        column, row = self.cursor

        def shown():
            return self.s.grab().on_board(50 * column + 4, 50 * row + 26) == YELLOW
        try:
            wait_for("the keyboard cursor", shown, timeout=WAIT / 3)
        except Failure:
            raise Failure(f"no keyboard cursor on {self.cursor} ({self.s.keep(self.s.grab(), 'no-cursor')})")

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

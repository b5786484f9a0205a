"""A small model of the game kept apart from the program's own code: what a
player expects to see after each step (discs, markers, counts, result,
turn)."""

from .form import DRAW, EMPTY, GREEN, GREEN_WINS, WHITE_SIDE, WHITE_WINS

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

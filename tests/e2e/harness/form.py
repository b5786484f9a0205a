"""The form as the tests see it from outside: its texts, where the window and
its controls lie, the board's colours and the sides."""

import math

TITLE = "WIXAヌポカミ"
NOTICE_TITLE = "確認"
GREEN_WINS = "緑の勝ちです。"
WHITE_WINS = "白の勝ちです。"
DRAW = "引き分けです。"
TURN_PREFIX = {-1: "緑番：\u3000", 1: "白番：\u3000"}

# Where the form puts its window: the outer frame's place and size on the
# screen, title bar and borders included.
FORM_GEOMETRY = (192, 114, 427, 519)
# Where the controls stand at the design, in client-area pixels.
BOARD = (8, 40)
START = (8, 8, 75, 25)
CLOSE = (336, 8, 75, 25)
UNDO = (246, 8, 41, 25)
TURN_FIELD = (140, 8, 97, 25)
GREEN_FIELD = (72, 452, 41, 25)
WHITE_FIELD = (160, 452, 41, 25)
RESULT_FIELD = (232, 452, 145, 25)

# The form's own background (Fusion's window colour), and the controls with
# their margins at the design: the designed client area less what the
# window's title bar and frame take.
FORM = (239, 239, 239)
FORM_SIZE = (419, 482)
# What wixa leaves for a title bar that a Wayland compositor draws, which
# no compositor tells its program.
TITLE_BAR = 37

LIME = (0, 255, 0)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BLUE = (0, 0, 255)
NAVY = (0, 0, 128)  # the "WIXA" watermark behind the grid
YELLOW = (255, 255, 0)  # the keyboard cursor
LINE_CENTRE = 1  # a grid line's middle pixel past 50 * i
BOARD_BACKGROUND = (BLUE, NAVY)

GREEN, EMPTY, WHITE_SIDE = -1, 0, 1
SIDE_NAME = {GREEN: "green", WHITE_SIDE: "white"}
DISC_FILL = {GREEN: LIME, WHITE_SIDE: WHITE}
DISC_OUTLINE = {GREEN: WHITE, WHITE_SIDE: BLACK}

# The window's client area at which the form shows its design one for one:
# the designed window less the frame. At another size the whole form is laid
# out at the scale at which that fits, never below half, and centred.
DESIGNED_OUTER = FORM_GEOMETRY[2:]
SMALLEST_SCALE = 0.5


def half_up(value):
    """Rounding as Qt's qRound does it for the form's positive sizes."""
    return int(value + 0.5)


class FormView:
    """Where the form's design pixels lie in the window: the form's scale k
    at a client area of `client` logical pixels, the corner the form is
    centred at, and the screen's ratio r of device pixels to logical ones."""

    def __init__(self, client, ratio=1.0, frame=(0, 0, 0, 0)):
        left, right, top, bottom = frame
        self.designed = (DESIGNED_OUTER[0] - left - right, DESIGNED_OUTER[1] - top - bottom)
        self.client, self.ratio = client, ratio
        k = min(client[0] / self.designed[0], client[1] / self.designed[1])
        self.k = max(SMALLEST_SCALE, k)
        shown = [half_up(d * self.k) for d in self.designed]
        self.corner = tuple(max(0, (c - s) // 2) for c, s in zip(client, shown))
        self.board = tuple(c + half_up(b * self.k) for c, b in zip(self.corner, BOARD))

    def middle(self, x, y, on_board=False):
        """The device pixel under the middle of a design pixel of the form
        (or of the board). Written out rather than through device(): a
        look at a field asks this for each of its pixels."""
        left, top = self.board if on_board else self.corner
        k, r = self.k, self.ratio
        return int((left + (x + 0.5) * k) * r), int((top + (y + 0.5) * k) * r)

    def device(self, point):
        """The device pixel under a logical point."""
        return tuple(int(v * self.ratio) for v in point)

    def pointer(self, x, y, on_board=False):
        """The device pixel to put the pointer on for a design pixel of the
        form (or of the board): the first device pixel of the first whole
        logical pixel on that design pixel. Qt hands the widget that logical
        pixel exactly, whether or not it rounds the pointer's position."""
        origin = self.board if on_board else self.corner
        logical = (math.ceil(o + v * self.k - 1e-9) for o, v in zip(origin, (x, y)))
        return tuple(math.ceil(v * self.ratio - 1e-9) for v in logical)

    def board_edge(self, e):
        """The device pixel, from the board's device origin, of design edge e
        of the board picture: ceil(e * r * k)."""
        return math.ceil(e * self.ratio * self.k - 1e-9)

    def board_device_origin(self):
        return tuple(half_up(b * self.ratio) for b in self.board)

    def __str__(self):
        return f"scale {self.k:.4g} at {self.corner} in {self.client[0]}x{self.client[1]}"

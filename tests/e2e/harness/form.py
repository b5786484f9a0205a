"""The form as the tests see it from outside: its texts, where the window and
its controls lie, the board's colours and the sides."""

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

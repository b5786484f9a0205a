"""Screenshots in device pixels read in the form's design pixels, written as
PNG, and what they show of the board and the fields."""

import struct
import zlib
from pathlib import Path

from .form import BOARD_BACKGROUND, LIME, UNDO, WHITE
from .processes import WAIT, Failure, wait_for


class Shot:
    """A screenshot in device pixels; for a shot of the window, at() reads it
    in the form's design pixels, from the middle of each one, wherever the
    window's size and the screen's ratio put them (form.FormView)."""

    def __init__(self, width, height, pixels, view=None):
        self.width, self.height, self.pixels, self.view = width, height, pixels, view

    def raw(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def at(self, x, y):
        return self.raw(*self.view.middle(x, y))

    def on_board(self, x, y):
        """The device pixel in the middle of a design pixel of the board."""
        return self.raw(*self.view.middle(x, y, on_board=True))

    def save_png(self, path):
        stride = 3 * self.width
        raw = b"".join(b"\0" + self.pixels[y * stride:(y + 1) * stride] for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        # zlib's fastest level: the shots are only kept for review, and at
        # its best level, for files half the size, they took two fifths of
        # a long game's processor time.
        Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                               + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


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


def classify(shot, column, row):
    """The cell as seen: 'G'/'W' disc, 'g'/'w' marker, '.' empty, '?' else."""
    x0, y0 = 50 * column + 26, 50 * row + 26
    centre = shot.on_board(x0, y0)
    ring = [shot.on_board(x0 + dx, y0 + dy) for dx, dy in ((10, 0), (-10, 0), (0, 10), (0, -10), (8, 8), (-8, -8))]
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

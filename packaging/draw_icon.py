#!/usr/bin/env python3
"""Draws wixa's icon: a corner of a blue Reversi board with lime and white discs.

The picture is 32 x 32 with a 16-colour palette, written as an indexed PNG with
nothing but the standard library, so it regenerates anywhere:

    packaging/draw_icon.py ui/icons/wixa.png

Each pixel is sampled on a fine grid and the average colour is mapped to the
nearest palette entry; the palette holds the in-between shades of the disc
edges, which is what keeps the small discs round.
"""

import struct
import sys
import zlib

SIZE = 32
SUPERSAMPLE = 8

# Three cells across, split by one-pixel grid lines on whole pixels so they stay
# sharp; the board's dark frame doubles as the outer lines. Each cell spans
# [start, end) in pixels, the middle one a pixel wider to keep the picture
# symmetric.
CELLS = [(1, 10), (11, 21), (22, 31)]
DISC_RADIUS = 3.9
OUTLINE = 0.9

FRAME = (16, 24, 72)
BOARD = (40, 72, 200)
GRID = (20, 36, 120)
LIME = (80, 232, 32)
LIME_DARK = (32, 150, 16)
LIME_LIGHT = (190, 255, 150)
WHITE = (255, 255, 255)
WHITE_SHADE = (200, 204, 216)
DISC_EDGE = (8, 16, 40)

PALETTE = [
    FRAME, BOARD, GRID,
    LIME, LIME_DARK, LIME_LIGHT,
    WHITE, WHITE_SHADE, DISC_EDGE,
    # Edge blends: disc outline into the board, rim of each disc.
    (28, 44, 120), (48, 96, 72), (150, 156, 176),
    (120, 200, 90), (230, 232, 240), (60, 64, 96), (104, 110, 128),
]
assert len(PALETTE) == 16

# A game under way, read as rows from the top: G lime, W white, . empty.
POSITION = [
    "GW.",
    "WGW",
    ".GG",
]


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def disc_colour(side, dx, dy):
    """Colour of a disc at offset (dx, dy) from its centre, lit from the top left."""
    light = -(dx + dy) / (2 * DISC_RADIUS)  # -1 .. 1 across the disc
    if side == "G":
        base, dark, bright = LIME, LIME_DARK, LIME_LIGHT
    else:
        base, dark, bright = WHITE, WHITE_SHADE, WHITE
    if light > 0.35:
        return mix(base, bright, min(1.0, (light - 0.35) * 2))
    if light < -0.2:
        return mix(base, dark, min(1.0, (-0.2 - light) * 1.8))
    return base


def sample(x, y):
    """The colour at a point of the picture, in pixel units."""
    if x < 1 or y < 1 or x >= SIZE - 1 or y >= SIZE - 1:
        return FRAME
    col = next((i for i, (a, b) in enumerate(CELLS) if a <= x < b), None)
    row = next((i for i, (a, b) in enumerate(CELLS) if a <= y < b), None)
    if col is None or row is None:
        return GRID
    cx = sum(CELLS[col]) / 2
    cy = sum(CELLS[row]) / 2
    dx, dy = x - cx, y - cy
    side = POSITION[row][col]
    if side != ".":
        r2 = dx * dx + dy * dy
        if r2 <= (DISC_RADIUS - OUTLINE) ** 2:
            return disc_colour(side, dx, dy)
        if r2 <= DISC_RADIUS ** 2:
            return DISC_EDGE
    return BOARD


def nearest(colour):
    return min(range(len(PALETTE)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, PALETTE[i])))


def render():
    rows = []
    step = 1 / SUPERSAMPLE
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            total = [0.0, 0.0, 0.0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    c = sample(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                    for i in range(3):
                        total[i] += c[i]
            n = SUPERSAMPLE * SUPERSAMPLE
            row.append(nearest(tuple(t / n for t in total)))
        rows.append(row)
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def indexed_png(rows):
    # 4 bits per pixel: two palette indices per byte, high nibble first.
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        for i in range(0, SIZE, 2):
            raw.append(row[i] << 4 | row[i + 1])
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0)
    palette = b"".join(bytes(c) for c in PALETTE)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw_icon.py OUTPUT.png")
    with open(sys.argv[1], "wb") as out:
        out.write(indexed_png(render()))


if __name__ == "__main__":
    main()

"""The named games of tests/games.txt, as lists of (column, row) from 0."""

from pathlib import Path

GAMES_FILE = Path(__file__).resolve().parents[2] / "games.txt"


def cell_of(name):
    """(column, row) of a cell as players name it ("c5" is (2, 4))."""
    return "abcdefgh".index(name[0]), int(name[1:]) - 1


def _read():
    games = {}
    for line in GAMES_FILE.read_text().splitlines():
        if line and not line.startswith("#") and ":" in line:
            name, moves = line.split(":", 1)
            games[name.strip()] = [cell_of(move) for move in moves.split()]
    return games


GAMES = _read()
GREEN_PASSES = GAMES["GreenPasses"]
WHITE_WIPED_OUT = GAMES["WhiteWipedOut"]
WHITE_SINGLE_MOVE = GAMES["WhiteSingleMove"]
GREEN_PASSES_THEN_WHITE_MOVES = GAMES["GreenPassesThenWhiteMoves"]
NEITHER_CAN_MOVE = GAMES["NeitherCanMove"]
FULL_BOARD = GAMES["FullBoard"]

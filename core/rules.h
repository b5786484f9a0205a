#pragma once

#include <array>
#include <cstdint>

// The rules of the game as pure functions over a board. They keep no state:
// the game flow owns the board and the side to move and passes them in, and
// the window's hover status asks TotalFlips directly.
namespace wixa {

// A cell or a side is a plain signed integer, because the rules do arithmetic
// on them: negating a side gives the other side, and a line of opponent discs
// sums to -(side * length).
constexpr int Green = -1;
constexpr int Empty = 0;
constexpr int White = +1;

constexpr int BoardSize = 8;
constexpr int CellCount = BoardSize * BoardSize;

// Board[column][row]; column 0 is the leftmost column, row 0 the top row.
using BoardCells = std::array<std::array<std::int8_t, BoardSize>, BoardSize>;

struct Step {
    int column;
    int row;
};

// Direction codes 1 to 8 index this table; entry 0 names no direction.
// Every caller runs the directions in this order.
constexpr int FirstDirection = 1;
constexpr int LastDirection = 8;
constexpr std::array<Step, LastDirection + 1> Directions{{
    {0, 0},
    {+1, 0},   // 1 right
    {-1, 0},   // 2 left
    {0, -1},   // 3 up
    {0, +1},   // 4 down
    {+1, +1},  // 5 down-right
    {+1, -1},  // 6 up-right
    {-1, -1},  // 7 up-left
    {-1, +1},  // 8 down-left
}};

enum class Outcome { None, WhiteWins, GreenWins, Draw };

struct CellPos {
    int column;
    int row;
    friend bool operator==(const CellPos&, const CellPos&) = default;
};

struct MoveScan {
    int flipSum = 0;     // > 0 exactly when the side can move
    int moveCells = 0;   // how many cells are legal moves
    CellPos lastMove{};  // the last legal cell in column-outer, row-inner order
};

struct DiscCounts {
    int green = 0;
    int white = 0;
    friend bool operator==(const DiscCounts&, const DiscCounts&) = default;
};

constexpr bool OnBoard(int column, int row)
{
    return column >= 0 && column < BoardSize && row >= 0 && row < BoardSize;
}

// The number of opponent discs a disc of `turn` placed at (column, row) would
// turn along `direction`. The start cell must lie on the board; a direction
// code outside 1 to 8 yields 0.
int CountFlips(const BoardCells& board, int turn, int direction, int column, int row);

// CountFlips summed over directions 1 to 8: > 0 exactly when the cell is a
// legal move for `turn`.
int TotalFlips(const BoardCells& board, int turn, int column, int row);

MoveScan FindMoves(const BoardCells& board, int turn);

DiscCounts CountDiscs(const BoardCells& board);

// `final` is set by the caller when neither side can move.
Outcome DecideOutcome(int green, int white, bool final);

}  // namespace wixa

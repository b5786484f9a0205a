#include "rules.h"

namespace wixa {

namespace {

// The flip walk from an empty cell along one step. Walk out to the first disc
// of `turn`, passing over empty cells and opponent discs alike, and add up
// the n cells in between on the way. Cells hold only -1, 0 and +1, so they
// sum to -(turn * n) exactly when every one of them is an opponent disc: a
// single empty cell in the line makes the move turn nothing this way.
inline int WalkFlips(const BoardCells& board, int turn, Step step, int column, int row)
{
    int n = 0;
    int sum = 0;
    for (int c = column + step.column, r = row + step.row; OnBoard(c, r); c += step.column, r += step.row) {
        if (board[c][r] == turn)
            return n > 0 && sum == -(turn * n) ? n : 0;
        sum += board[c][r];
        ++n;
    }
    return 0;  // left the board without meeting a disc of `turn`
}

}  // namespace

int CountFlips(const BoardCells& board, int turn, int direction, int column, int row)
{
    if (direction < FirstDirection || direction > LastDirection)
        return 0;
    if (board[column][row] != Empty)
        return 0;
    return WalkFlips(board, turn, Directions[direction], column, row);
}

int TotalFlips(const BoardCells& board, int turn, int column, int row)
{
    int total = 0;
    for (int d = FirstDirection; d <= LastDirection; ++d)
        total += CountFlips(board, turn, d, column, row);
    return total;
}

MoveScan FindMoves(const BoardCells& board, int turn)
{
    MoveScan scan;
    for (int column = 0; column < BoardSize; ++column) {
        for (int row = 0; row < BoardSize; ++row) {
            // CountFlips of every direction, its checks made once per cell:
            // an occupied cell turns nothing.
            if (board[column][row] != Empty)
                continue;
            int cellTotal = 0;
            for (int d = FirstDirection; d <= LastDirection; ++d)
                cellTotal += WalkFlips(board, turn, Directions[d], column, row);
            scan.flipSum += cellTotal;
            if (cellTotal > 0) {
                ++scan.moveCells;
                scan.lastMove = {column, row};
            }
        }
    }
    return scan;
}

DiscCounts CountDiscs(const BoardCells& board)
{
    DiscCounts counts;
    for (const auto& column : board) {
        for (const int cell : column) {
            if (cell == Green)
                ++counts.green;
            else if (cell == White)
                ++counts.white;
        }
    }
    return counts;
}

Outcome DecideOutcome(int green, int white, bool final)
{
    const bool decided = final || green + white == CellCount;

    // Later tests override earlier ones, as a side with no discs left loses
    // at once whether or not the board is full.
    Outcome outcome = Outcome::None;
    if (green == 0 || (decided && white > green))
        outcome = Outcome::WhiteWins;
    if (white == 0 || (decided && green > white))
        outcome = Outcome::GreenWins;
    if (decided && white == green)
        outcome = Outcome::Draw;
    return outcome;
}

}  // namespace wixa

/*
 * Lets tests write positions as pictures and compare what a game did as text. Drawn rows become a
 * board, which can seed a game state or be turned back into rows for a readable failure message.
 * The recording view stands in for the real one and logs calls as strings that tests match
 * exactly, so changing a format here breaks their expected lists.
 */
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "board_view.h"
#include "game.h"
#include "rules.h"

namespace wixa::test {

// A board drawn as eight text rows, top row first, one character a column:
// 'G' green, 'W' white, '.' empty.
inline BoardCells BoardFromRows(const std::array<std::string, BoardSize>& rows)
{
    BoardCells board{};
    for (int row = 0; row < BoardSize; ++row) {
        for (int column = 0; column < BoardSize; ++column) {
            // at() throws std::out_of_range when a row is drawn shorter than BoardSize; extra
            // characters are ignored.
            const char c = rows[row].at(column);
            // The board is indexed column first, the drawing row first: a 'G' at rows[3][5] lands
            // in board[5][3]. Any other character counts as Empty.
            board[column][row] = c == 'G' ? Green : c == 'W' ? White : Empty;
        }
    }
    return board;
}

inline const BoardCells StartPosition = BoardFromRows({
    "........",
    "........",
    "........",
    "...GW...",
    "...WG...",
    "........",
    "........",
    "........",
});

inline std::string RowsFromBoard(const BoardCells& board)
{
    std::string text;
    for (int row = 0; row < BoardSize; ++row) {
        for (int column = 0; column < BoardSize; ++column) {
            const int cell = board[column][row];
            // '?' exposes a cell value that is none of the three, instead of passing it off as
            // empty.
            text += cell == Green ? 'G' : cell == White ? 'W' : cell == Empty ? '.' : '?';
        }
        text += '\n';
    }
    return text;
}

// A game in progress at `board`, as right after a Start or an undo: the
// position is also the saved one.
inline GameState StateAt(const BoardCells& board, int turn)
{
    GameState state;
    state.Board = board;
    state.Turn = turn;
    // Undoing the first move played from this state comes back to this saved pair.
    state.SavedBoard = board;
    state.SavedTurn = turn;
    return state;
}

inline const char* OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::None: return "None";
    case Outcome::WhiteWins: return "WhiteWins";
    case Outcome::GreenWins: return "GreenWins";
    case Outcome::Draw: return "Draw";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // about an unhandled one.
    return "?";
}

// Records every view call in order, as readable text.
class RecordingView final : public BoardView {
public:
    std::vector<std::string> calls;

    void PaintBoard() override { calls.push_back("PaintBoard"); }
    void PaintDisc(int side, int column, int row) override { Add("PaintDisc", side, column, row); }
    void PaintMarker(int side, int column, int row) override { Add("PaintMarker", side, column, row); }
    void ShowCounts(int green, int white) override
    {
        calls.push_back("ShowCounts(" + std::to_string(green) + "," + std::to_string(white) + ")");
    }
    void ShowOutcome(Outcome outcome) override { calls.push_back(std::string("ShowOutcome(") + OutcomeName(outcome) + ")"); }
    void ClearScore() override { calls.push_back("ClearScore"); }
    void ClearTurnText() override { calls.push_back("ClearTurnText"); }
    void EnableUndo(bool enabled) override { calls.push_back(enabled ? "EnableUndo(true)" : "EnableUndo(false)"); }
    void NotifyPass() override { calls.push_back("NotifyPass"); }

private:
    void Add(const char* name, int side, int column, int row)
    {
        // Add("PaintDisc", Green, 5, 3) records "PaintDisc(G,5,3)"; a side that is neither colour
        // appears as its number.
        calls.push_back(std::string(name) + "(" + (side == Green ? "G" : side == White ? "W" : std::to_string(side)) + "," +
                        std::to_string(column) + "," + std::to_string(row) + ")");
    }
};

}  // namespace wixa::test

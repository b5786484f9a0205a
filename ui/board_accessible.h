#pragma once

#include <QString>

#include <cstdint>

#include "rules.h"

namespace wixa {

class BoardImage;
class Game;

// The board for screen readers: an 8 x 8 table whose cells are named by
// coordinate and content ("d4 緑") and play where a click would; before the
// first game, the title picture under one name. The factory is installed at
// start-up; interfaces are made only when a screen reader asks for them.
void InstallBoardAccessibility();

// What a screen reader hears for a cell: the column letter a to h from the
// left, the row number 1 to 8 from the top, then 緑, 白 or 空き, and 打てる
// where the side to move may play.
QString CellName(const Game& game, CellPos cell);

// Whether a screen reader has asked for the board: until one does, the
// board reports nothing and no interface is built.
bool BoardIsRead(const BoardImage* board);

// A cell's place in the table, row by row, and its bit in a set of cells.
constexpr int IndexOf(CellPos cell)
{
    return cell.row * BoardSize + cell.column;
}
constexpr std::uint64_t CellBit(CellPos cell)
{
    return std::uint64_t{1} << IndexOf(cell);
}

// The board image reports its changes once the game has made them: the
// whole board repainted (a new game, an undo), or the cells whose CellBit is
// in `cells`. Both send nothing unless a screen reader is listening.
void NotifyBoardChanged(BoardImage* board, bool wholeBoard, std::uint64_t cells);
void NotifyCursorMoved(BoardImage* board);

}  // namespace wixa

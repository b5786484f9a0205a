#pragma once

#include <QString>

#include "board_geometry.h"
#include "rules.h"

namespace wixa {

class BoardImage;
class Game;

// The board for screen readers: an 8 x 8 table, from the start to the end
// of the run, whose cells are named by coordinate and content ("d4 緑") and
// play where a click would. Before the first game the table carries the
// title picture in its description and every cell reads 空き. The factory
// is installed at start-up; nothing here builds or sends anything unless an
// assistive technology is active.
void InstallBoardAccessibility();

// A cell as players name it: the column letter a to h from the left, the
// row number 1 to 8 from the top ("d4").
QString CellCoordinate(CellPos cell);

// What a screen reader hears for a cell: the column letter a to h from the
// left, the row number 1 to 8 from the top, then 緑, 白 or 空き, and 打てる
// where the side to move may play.
QString CellName(const Game& game, CellPos cell);

// The board image reports that its picture changed. Once the game's handler
// has finished, when names and counts agree again, every cell whose name
// changed (a disc placed or turned, a move becoming legal or not) is told
// once, and the title leaves the table's description.
void NoteBoardChanged(BoardImage* board);
// The cursor moved while the board has the focus: its cell takes the focus.
void NoteCursorMoved(BoardImage* board);
// The board took the focus: its cursor cell is told as focused once Qt has
// told of the board's own focus, so a reader ends on the cell.
void NoteBoardFocused(BoardImage* board);

// Has a screen reader speak a text about the game (a move, a pass, the
// result). Qt 6.8 and later send it as an announcement; before that, as a
// notification that shows itself, which screen readers speak as it appears.
void Announce(BoardImage* board, const QString& text);

}  // namespace wixa

#pragma once

namespace wixa {

class BoardImage;

// The board for screen readers: an 8 x 8 table, from the start to the end
// of the run, whose cells are named by coordinate and content ("d4 緑") and
// play where a click would. Before the first game the table carries the
// title picture in its description and every cell reads 空き. The factory
// is installed at start-up; nothing here builds or sends anything unless an
// assistive technology is active.
void InstallBoardAccessibility();

// Has the table follow a board through its signals: once the game's
// handler has finished, when names and counts agree again, every cell whose
// name changed (a disc placed or turned, a move becoming legal or not) is
// told once, and the title leaves the table's description; the cursor's
// cell takes the focus as it moves, and once Qt has told of the board's
// own focus, so a reader ends on the cell.
void FollowBoard(BoardImage* board);

}  // namespace wixa

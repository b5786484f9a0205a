#pragma once

#include "board_view.h"
#include "rules.h"

namespace wixa {

// The whole state of a game, zero-filled until the first Start.
struct GameState {
    int Turn = 0;  // side to move; 0 before the first Start
    BoardCells Board{};
    BoardCells SavedBoard{};  // after the latest move that left an empty cell
    int SavedTurn = 0;
    BoardCells UndoBoard{};  // one move earlier: what Undo restores
    int UndoTurn = 0;
    bool PassPending = false;  // the pass was notified and not yet confirmed
};

// Runs a game: sets up the start position, plays moves, hands the turn over,
// detects passes and the end of the game, and takes the latest move back.
// The window owns one for the whole run of the program and calls it with
// board cells; the game reports what must become visible through `view`.
// A move that leaves the next side without a move ends with the view's
// NotifyPass, and the game waits for PassConfirmed: the rest of the move
// follows the player's answer, and no window has to block inside the move
// until it comes (a browser cannot). While it waits, the turn still names
// the side that passes, and a start, a move or an undo changes and shows
// nothing.
// A Game is a plain value: copies play on independently (the perft tool
// relies on that), sharing the view.
class Game {
public:
    explicit Game(BoardView& view, const GameState& state = {}) : view_(&view), state_(state) {}

    void StartGame();
    // The side to move tries a move at a cell; column and row lie in 0 to 7.
    // A cell that is no legal move changes and shows nothing.
    void PlayAt(int column, int row);
    void UndoMove();

    // Whether the game waits for the answer to the pass it notified.
    bool AwaitingPass() const { return state_.PassPending; }
    // The player has seen the pass: the turn goes back to the side that
    // moved, or, where neither side can move, the final result shows. Does
    // nothing unless the game waits for it.
    void PassConfirmed();

    // The move scan of the latest PlayAt that moved, or of the
    // PassConfirmed that finished it: the legal moves of the side now to
    // move, or none once the game is over (or while it waits). Tree searches read it
    // instead of scanning the board a second time.
    const MoveScan& LastMoveScan() const { return lastScan_; }

    // Whether a side has a legal move on the board as it stands.
    bool CanMove(int side) const;
    // Whether either side can still move: false before the first Start and
    // once the game is over.
    bool PlayGoesOn() const { return CanMove(state_.Turn) || CanMove(-state_.Turn); }

    int Turn() const { return state_.Turn; }
    const BoardCells& Board() const { return state_.Board; }

private:
    void PlaceDisc(int side, int column, int row);
    DiscCounts ShowScore(bool final);
    bool CheckMoves();

    BoardView* view_;
    GameState state_;
    MoveScan lastScan_{};
};

}  // namespace wixa

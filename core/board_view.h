#pragma once

#include "rules.h"

namespace wixa {

// Everything the game flow makes visible goes through this interface. The
// flow calls it at fixed points and in a fixed order; the window implements
// it, tests record the calls, and the perft tool ignores them.
class BoardView {
public:
    virtual ~BoardView() = default;

    virtual void PaintBoard() = 0;
    virtual void PaintDisc(int side, int column, int row) = 0;
    virtual void PaintMarker(int side, int column, int row) = 0;
    virtual void ShowCounts(int green, int white) = 0;
    virtual void ShowOutcome(Outcome outcome) = 0;
    virtual void ClearScore() = 0;
    virtual void ClearTurnText() = 0;
    virtual void EnableUndo(bool enabled) = 0;
    // The side to move must pass: shows the notice and returns at once. The
    // move it ends goes on only when the player's answer reaches
    // Game::PassConfirmed, which makes the rest of the move's calls.
    virtual void NotifyPass() = 0;
};

}  // namespace wixa

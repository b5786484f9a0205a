#pragma once

#include <cstdint>

#include "game.h"

namespace wixa {

// Counts the leaf positions of the game tree `depth` plies below the start
// position, playing every move through the real game flow. A pass is one
// ply; a position in which neither side can move is a leaf at any depth.
std::uint64_t PerftFromStart(int depth);

// The same count below a position the game flow has reached.
std::uint64_t Perft(const Game& game, int depth);

// A view that shows nothing, for driving the game flow without a window:
// whoever drives the game answers a pass notice itself.
class SilentView final : public BoardView {
public:
    void PaintBoard() override {}
    void PaintDisc(int, int, int) override {}
    void PaintMarker(int, int, int) override {}
    void ShowCounts(int, int) override {}
    void ShowOutcome(Outcome) override {}
    void ClearScore() override {}
    void ClearTurnText() override {}
    void EnableUndo(bool) override {}
    void NotifyPass() override {}
};

}  // namespace wixa

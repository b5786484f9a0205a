#include "perft.h"

namespace wixa {

namespace {

// The subtree below the position `game` reached when `mover` has just moved,
// with `depth` >= 1 plies still to go.
std::uint64_t AfterMove(const Game& game, int mover, int depth)
{
    // The move's own check already scanned the moves of the side to move.
    const int moves = game.LastMoveScan().moveCells;
    if (game.Turn() != mover) {
        if (depth == 1)
            return moves > 0 ? moves : 1;  // none: the move filled the board
        return Perft(game, depth);
    }

    // The flow gave the turn straight back: the opponent had to pass, or
    // neither side can move, which ends the game here.
    if (moves == 0 || depth == 1)
        return 1;  // the end of the game, or the pass as the last ply
    return Perft(game, depth - 1);
}

}  // namespace

std::uint64_t Perft(const Game& game, int depth)
{
    if (depth == 0)
        return 1;

    const BoardCells& board = game.Board();
    const int turn = game.Turn();

    // The flow never leaves the side to move without a move unless the game
    // is over, so a position with no legal move is a leaf.
    if (depth == 1) {
        const int moves = FindMoves(board, turn).moveCells;
        return moves > 0 ? moves : 1;
    }

    std::uint64_t leaves = 0;
    bool moved = false;
    for (int column = 0; column < BoardSize; ++column) {
        for (int row = 0; row < BoardSize; ++row) {
            if (TotalFlips(board, turn, column, row) == 0)
                continue;
            Game child = game;
            child.PlayAt(column, row);
            // A pass is seen and answered at once.
            if (child.AwaitingPass())
                child.PassConfirmed();
            leaves += AfterMove(child, turn, depth - 1);
            moved = true;
        }
    }
    return moved ? leaves : 1;
}

std::uint64_t PerftFromStart(int depth)
{
    SilentView view;
    Game game(view);
    game.StartGame();
    return Perft(game, depth);
}

}  // namespace wixa

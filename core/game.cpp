#include "game.h"

namespace wixa {

void Game::PlaceDisc(int side, int column, int row)
{
    state_.Board[column][row] = side;
    view_->PaintDisc(side, column, row);
}

DiscCounts Game::ShowScore(bool final)
{
    const DiscCounts counts = CountDiscs(state_.Board);
    view_->ShowCounts(counts.green, counts.white);
    const Outcome outcome = DecideOutcome(counts.green, counts.white, final);
    if (outcome != Outcome::None)
        view_->ShowOutcome(outcome);
    return counts;
}

bool Game::CheckMoves()
{
    lastScan_ = FindMoves(state_.Board, state_.Turn);
    if (lastScan_.moveCells == 1)
        view_->PaintMarker(state_.Turn, lastScan_.lastMove.column, lastScan_.lastMove.row);
    return lastScan_.flipSum > 0;
}

void Game::StartGame()
{
    if (state_.PassPending)
        return;
    view_->PaintBoard();
    state_.Board = {};
    PlaceDisc(Green, 3, 3);
    PlaceDisc(White, 4, 3);
    PlaceDisc(White, 3, 4);
    PlaceDisc(Green, 4, 4);
    state_.Turn = Green;
    view_->ClearScore();
    view_->EnableUndo(false);
    state_.SavedBoard = state_.Board;
    state_.SavedTurn = Green;
}

void Game::PlayAt(int column, int row)
{
    if (state_.PassPending)
        return;
    const int side = state_.Turn;
    int total = 0;
    for (int d = FirstDirection; d <= LastDirection; ++d) {
        const int n = CountFlips(state_.Board, side, d, column, row);
        total += n;
        // Nearest disc first, so the screen turns the line outwards.
        const Step step = Directions[d];
        for (int i = 1; i <= n; ++i)
            PlaceDisc(side, column + i * step.column, row + i * step.row);
    }
    if (total == 0)
        return;

    PlaceDisc(side, column, row);
    lastScan_ = {};  // until the checks below, as a full board has no moves
    const DiscCounts counts = ShowScore(false);
    state_.Turn = -side;

    // The board-filling move keeps the snapshots as they are, so Undo after
    // the end of the game goes back two moves.
    if (counts.green + counts.white == CellCount)
        return;

    state_.UndoBoard = state_.SavedBoard;
    state_.UndoTurn = state_.SavedTurn;
    state_.SavedBoard = state_.Board;
    state_.SavedTurn = state_.Turn;
    view_->EnableUndo(true);

    if (CheckMoves())
        return;

    // The rest of the move waits for the player to see the pass.
    state_.PassPending = true;
    view_->NotifyPass();
}

void Game::PassConfirmed()
{
    if (!state_.PassPending)
        return;
    state_.PassPending = false;
    state_.Turn = -state_.Turn;
    // The snapshot must name the side that really moves next: were it left
    // on the side that passed, an undo after the next move would restore a
    // position in which nobody can move and the game could not go on.
    state_.SavedTurn = state_.Turn;

    if (!CheckMoves())
        ShowScore(true);
}

bool Game::CanMove(int side) const
{
    return side != Empty && FindMoves(state_.Board, side).flipSum > 0;
}

void Game::UndoMove()
{
    if (state_.PassPending)
        return;
    state_.Board = state_.UndoBoard;
    state_.Turn = state_.UndoTurn;
    view_->EnableUndo(false);
    view_->PaintBoard();
    for (int column = 0; column < BoardSize; ++column) {
        for (int row = 0; row < BoardSize; ++row) {
            if (state_.Board[column][row] != Empty)
                PlaceDisc(state_.Board[column][row], column, row);
        }
    }
    state_.SavedBoard = state_.Board;
    state_.SavedTurn = state_.Turn;
    ShowScore(false);
    view_->ClearTurnText();
}

}  // namespace wixa

#include "access/narration.h"

#include <utility>

#include "access/cell_names.h"
#include "game.h"
#include "texts/texts.h"

namespace wixa {

namespace {

const QString& SideName(int side)
{
    return side == Green ? texts::SideGreen : texts::SideWhite;
}

}  // namespace

void Narration::Pressed(CellPos cell)
{
    const int side = game_.Turn();
    if (side == Empty)
        return;  // the title picture: nothing to play yet
    const int flips = TotalFlips(game_.Board(), side, cell.column, cell.row);
    if (flips == 0) {
        told_ += texts::SpokenNoMove;
        return;
    }
    // Told with the counts it leads to, once they are shown.
    move_ = texts::SpokenMove.arg(SideName(side), CellCoordinate(cell)).arg(flips);
}

void Narration::CountsShown(int green, int white)
{
    if (move_.isEmpty())
        return;  // an undo shows counts too, and says nothing
    told_ += std::exchange(move_, QString()).arg(green).arg(white);
    turnDue_ = true;
}

void Narration::ResultShown(const QString& result)
{
    // A wipe-out shows its result twice, around the pass it causes: it is
    // told the first time only.
    if (result == toldResult_)
        return;
    toldResult_ = result;
    result_ = result;
}

void Narration::ScoreCleared()
{
    toldResult_.clear();
}

void Narration::PassComing()
{
    // The pass names who moves instead; no turn is told before it.
    turnDue_ = false;
    const int passing = game_.Turn();
    if (game_.PlayGoesOn())
        told_ += texts::SpokenPass.arg(SideName(passing), SideName(-passing));
    else
        told_ += texts::SpokenNeitherMoves;
    told_ += std::exchange(result_, QString());
    SayGathered();
}

void Narration::PressDone()
{
    // After a move with no pass, the other side moves next, unless the
    // board is full: then the result follows.
    if (std::exchange(turnDue_, false) && game_.PlayGoesOn())
        told_ += texts::SpokenTurn.arg(SideName(game_.Turn()));
    told_ += std::exchange(result_, QString());
    move_.clear();
    SayGathered();
}

void Narration::SayGathered()
{
    if (!told_.isEmpty())
        say_(std::exchange(told_, QString()));
}

}  // namespace wixa

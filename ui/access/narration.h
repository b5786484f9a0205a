#pragma once

#include <QString>

#include <functional>
#include <utility>

#include "rules.h"

namespace wixa {

class Game;

// What one press has to say to a screen reader, gathered into one
// utterance: screen readers drop the second of two that come at once. The
// form tells it what the press did as the game reports it; it asks the
// game itself whether play goes on and whose turn it is.
//
// A move is told with the discs it turned and the counts it leads to, then
// who moves next; a move that makes the next side pass says the pass and
// who moves instead, once; a move after which neither side can move says
// so, with the result, once. A press that plays nothing says so.
class Narration {
public:
    using Say = std::function<void(const QString&)>;
    Narration(const Game& game, Say say) : game_(game), say_(std::move(say)) {}

    // Before the game plays at a pressed cell, and once its move is over:
    // where the move made a side pass, once the notice has been answered.
    void Pressed(CellPos cell);
    void PressDone();
    // What the game showed meanwhile.
    void CountsShown(int green, int white);
    void ResultShown(const QString& result);
    void ScoreCleared();
    // The side to move must pass: told before the notice takes the
    // reader's attention.
    void PassComing();

private:
    void SayGathered();

    const Game& game_;
    Say say_;
    QString move_;       // the move being played, waiting for its counts; empty otherwise
    QString told_;       // gathered for the next utterance
    QString result_;     // shown and not told yet
    QString toldResult_; // told this game
    bool turnDue_ = false;  // a move was told: who moves next follows
};

}  // namespace wixa

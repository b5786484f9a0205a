// What a screen reader is told after each press, from positions drawn as
// text: the move with its counts, then who moves next, the pass and who
// moves instead, or that neither side can move, with the result once.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <array>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "access/narration.h"
#include "fixtures.h"
#include "game.h"
#include "games.h"
#include "texts/texts.h"

using namespace wixa;
using namespace wixa::test;

namespace {

// The game's view as the form is for the narration: counts, results, the
// cleared score and the pass reach it as they are shown.
class NarratedView final : public BoardView {
public:
    Narration* narration = nullptr;
    void PaintBoard() override {}
    void PaintDisc(int, int, int) override {}
    void PaintMarker(int, int, int) override {}
    void ShowCounts(int green, int white) override { narration->CountsShown(green, white); }
    void ShowOutcome(Outcome outcome) override
    {
        narration->ResultShown(outcome == Outcome::GreenWins   ? texts::GreenWins
                               : outcome == Outcome::WhiteWins ? texts::WhiteWins
                                                               : texts::Draw);
    }
    void ClearScore() override { narration->ScoreCleared(); }
    void ClearTurnText() override {}
    void EnableUndo(bool) override {}
    void NotifyPass() override { narration->PassComing(); }
};

struct Case {
    const char* name;
    std::array<std::string, BoardSize> rows;
    int turn;
    std::vector<CellPos> before;  // played first, not listened to
    CellPos pressed;
    QStringList told;
};

const std::array<std::string, BoardSize> StartRows{
    "........", "........", "........", "...GW...", "...WG...", "........", "........", "........",
};

// ctest names each case by what this prints: its name, the same in every build.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Case Cases[] = {
    {"a move, then the other side's turn", StartRows, Green, {}, {2, 4},
     {QStringLiteral("緑 c5、1枚返して、緑 4、白 1。白番です。")}},
    {"a press that plays nothing", StartRows, Green, {}, {0, 0}, {QStringLiteral("そこには打てません。")}},
    // White's a6 leaves green without a move: the pass names who moves
    // next, and no turn for green is told before it.
    {"a move that makes the next side pass", StartRows, Green,
     {games::GreenPasses.begin(), games::GreenPasses.end() - 1}, games::GreenPasses.back(),
     {QStringLiteral("白 a6、1枚返して、緑 8、白 4。緑は打てる場所がないのでスキップします。白番です。")}},
    // Both sides keep discs and neither can move: no turn is told, and the
    // result, shown once the notice is closed, follows alone.
    {"a move after which neither side can move",
     {"GW......", "........", "........", "........", "........", "........", "........", ".......W"}, Green, {},
     {2, 0},
     {QStringLiteral("緑 c1、1枚返して、緑 3、白 1。どちらも打てる場所がありません。"), QStringLiteral("緑の勝ちです。")}},
    {"a wipe-out: the result once, in the same utterance",
     {"GW......", "........", "........", "........", "........", "........", "........", "........"}, Green, {},
     {2, 0}, {QStringLiteral("緑 c1、1枚返して、緑 3、白 0。どちらも打てる場所がありません。緑の勝ちです。")}},
    {"the board-filling move: the result, no turn",
     {"GWWWWWWW", "WWWWWWWW", "WWWWWWWW", "WWWWWWWW", "WWWWWWWW", "WWWWWWWW", "WWWWWWWW", "WWWWWWW."}, Green, {},
     {7, 7}, {QStringLiteral("緑 h8、6枚返して、緑 8、白 56。白の勝ちです。")}},
};

class NarrationTest : public testing::TestWithParam<Case> {};

TEST_P(NarrationTest, TellsWhatThePressDid)
{
    const Case& c = GetParam();
    NarratedView view;
    Game game(view, StateAt(BoardFromRows(c.rows), c.turn));
    QStringList told;
    Narration narration(game, [&](const QString& text) { told << text; });
    view.narration = &narration;
    // As the form plays a press: a move that makes a side pass is done once
    // the notice is answered.
    const auto press = [&](CellPos cell) {
        narration.Pressed(cell);
        game.PlayAt(cell.column, cell.row);
        if (game.AwaitingPass())
            game.PassConfirmed();
        narration.PressDone();
    };
    for (const CellPos cell : c.before)
        press(cell);
    told.clear();
    press(c.pressed);
    EXPECT_EQ(told.join(u'|').toStdString(), c.told.join(u'|').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Presses, NarrationTest, testing::ValuesIn(Cases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(Narration, SaysNothingBeforeTheFirstGame)
{
    NarratedView view;
    Game game(view);
    QStringList told;
    Narration narration(game, [&](const QString& text) { told << text; });
    view.narration = &narration;
    narration.Pressed({2, 4});
    game.PlayAt(2, 4);
    narration.PressDone();
    EXPECT_TRUE(told.isEmpty());
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "game.h"
#include "games.h"

namespace wixa {
namespace {

using test::BoardFromRows;
using test::StartPosition;
using test::RecordingView;
using test::RowsFromBoard;
using test::StateAt;
using Calls = std::vector<std::string>;

// Green's move at (1,0) leaves white, whose only disc sits beside a corner,
// without a move; green then has exactly one, at (7,5).
const BoardCells PassPosition = BoardFromRows({
    "..WG....",
    "........",
    "........",
    "........",
    "........",
    "........",
    ".......W",
    ".......G",
});

// Green's move at (1,0) leaves a white corner disc that nobody can touch.
const BoardCells DeadlockPosition = BoardFromRows({
    "..WG....",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    ".......W",
});

// Two empty cells: green fills (7,7), then white's only move (2,0) fills the
// board.
const BoardCells NearlyFullPosition = BoardFromRows({
    "WG.GGGGG",
    "WGGGGGGG",
    "WGGGGGGG",
    "WGGGGGGG",
    "WGGGGGGG",
    "WGGGGGGG",
    "WGGGGGWG",
    "WGGGGGW.",
});

// A position as the board and the side to move show it.
struct Position {
    BoardCells board;
    int turn;
    friend bool operator==(const Position&, const Position&) = default;
    friend void PrintTo(const Position& position, std::ostream* out)
    {
        *out << "turn " << position.turn << ", board " << RowsFromBoard(position.board);
    }
};

class GameTest : public testing::Test {
protected:
    // The calls since the last look.
    Calls Take()
    {
        Calls calls = std::move(view.calls);
        view.calls.clear();
        return calls;
    }

    static Position Shown(const Game& game) { return {game.Board(), game.Turn()}; }
    // A move as the window plays it: a pass it notifies is answered at once.
    static void PlayAndAnswer(Game& game, int column, int row)
    {
        game.PlayAt(column, row);
        if (game.AwaitingPass())
            game.PassConfirmed();
    }
    // What Undo would bring back now, tried on a copy (a Game is a plain
    // value), whose calls are dropped with any not yet looked at.
    Position Undone(const Game& game)
    {
        Game copy = game;
        copy.UndoMove();
        Take();
        return Shown(copy);
    }
    // What Undo would bring back after the next move, the first legal one:
    // the position the game keeps as the latest.
    Position UndoneAfterTheNextMove(const Game& game)
    {
        Game copy = game;
        bool moved = false;
        for (int column = 0; column < BoardSize && !moved; ++column) {
            for (int row = 0; row < BoardSize && !moved; ++row) {
                if (TotalFlips(copy.Board(), copy.Turn(), column, row) > 0) {
                    PlayAndAnswer(copy, column, row);
                    moved = true;
                }
            }
        }
        EXPECT_TRUE(moved) << "no next move to try Undo after";
        copy.UndoMove();
        Take();
        return Shown(copy);
    }

    RecordingView view;
};


TEST_F(GameTest, NothingHappensBeforeTheFirstStart)
{
    Game game(view);
    game.PlayAt(3, 3);
    game.PlayAt(5, 3);
    EXPECT_EQ(Take(), Calls{});
    EXPECT_EQ(game.Turn(), Empty);
    EXPECT_EQ(game.Board(), BoardCells{});
}

TEST_F(GameTest, StartSetsUpTheBoardAndTheSavedPosition)
{
    Game game(view);
    game.StartGame();
    EXPECT_EQ(Take(), (Calls{"PaintBoard", "PaintDisc(G,3,3)", "PaintDisc(W,4,3)", "PaintDisc(W,3,4)",
                             "PaintDisc(G,4,4)", "ClearScore", "EnableUndo(false)"}));
    EXPECT_EQ(game.Turn(), Green);
    EXPECT_EQ(RowsFromBoard(game.Board()), RowsFromBoard(StartPosition));
    EXPECT_EQ(UndoneAfterTheNextMove(game), (Position{StartPosition, Green}));
    // Start leaves the undo snapshot alone: an Undo straight after it, which
    // the window never offers, brings back the empty board before any game.
    EXPECT_EQ(Undone(game), (Position{BoardCells{}, Empty}));
}

TEST_F(GameTest, AMoveTurnsDiscsShowsCountsAndEnablesUndo)
{
    Game game(view);
    game.StartGame();
    Take();
    game.PlayAt(5, 3);
    // White then has three moves, so nothing is marked.
    EXPECT_EQ(Take(), (Calls{"PaintDisc(G,4,3)", "PaintDisc(G,5,3)", "ShowCounts(4,1)", "EnableUndo(true)"}));
    EXPECT_EQ(game.Turn(), White);
    EXPECT_EQ(Undone(game), (Position{StartPosition, Green}));
    EXPECT_EQ(UndoneAfterTheNextMove(game), Shown(game));
}

TEST_F(GameTest, CellsThatAreNoMoveChangeAndShowNothing)
{
    Game game(view);
    game.StartGame();
    game.PlayAt(5, 3);
    Take();
    const Position before = Shown(game);
    const Position undoneBefore = Undone(game);
    const Position savedBefore = UndoneAfterTheNextMove(game);
    for (const CellPos cell : {CellPos{3, 3}, CellPos{0, 0}, CellPos{6, 3}, CellPos{2, 2}}) {
        game.PlayAt(cell.column, cell.row);
        EXPECT_EQ(Take(), Calls{}) << cell.column << "," << cell.row;
    }
    EXPECT_EQ(Shown(game), before);
    EXPECT_EQ(Undone(game), undoneBefore);
    EXPECT_EQ(UndoneAfterTheNextMove(game), savedBefore);
}

TEST_F(GameTest, DiscsTurnNearestFirstInDirectionOrder)
{
    const BoardCells board = BoardFromRows({
        ".WWG....",
        "WW......",
        "G.W.....",
        "...G....",
        "........",
        "........",
        "........",
        "......WW",
    });
    Game game(view, StateAt(board, Green));
    game.PlayAt(0, 0);
    Calls calls = Take();
    ASSERT_GE(calls.size(), 7u);
    calls.resize(7);
    EXPECT_EQ(calls, (Calls{"PaintDisc(G,1,0)", "PaintDisc(G,2,0)",  // 1 right
                            "PaintDisc(G,0,1)",                      // 4 down
                            "PaintDisc(G,1,1)", "PaintDisc(G,2,2)",  // 5 down-right
                            "PaintDisc(G,0,0)", "ShowCounts(9,2)"}));
}

TEST_F(GameTest, APassIsNotifiedAfterTheCountsAndTheMoverGoesAgainOnceItIsAnswered)
{
    Game game(view, StateAt(PassPosition, Green));
    EXPECT_FALSE(game.AwaitingPass());
    game.PlayAt(1, 0);
    EXPECT_EQ(Take(), (Calls{"PaintDisc(G,2,0)", "PaintDisc(G,1,0)", "ShowCounts(4,1)", "EnableUndo(true)",
                             "NotifyPass"}));
    EXPECT_TRUE(game.AwaitingPass());
    EXPECT_EQ(game.Turn(), White);  // the side that passes, until the answer
    game.PassConfirmed();
    EXPECT_EQ(Take(), (Calls{"PaintMarker(G,7,5)"}));
    EXPECT_FALSE(game.AwaitingPass());
    EXPECT_EQ(game.Turn(), Green);
    EXPECT_EQ(UndoneAfterTheNextMove(game), Shown(game));  // kept with green to move again
}

TEST_F(GameTest, WipingOutASideShowsTheWinAtOnceAndAgainAtTheEnd)
{
    Game game(view, StateAt(PassPosition, Green));
    PlayAndAnswer(game, 1, 0);
    Take();
    game.PlayAt(7, 5);
    EXPECT_EQ(Take(), (Calls{"PaintDisc(G,7,6)", "PaintDisc(G,7,5)", "ShowCounts(6,0)", "ShowOutcome(GreenWins)",
                             "EnableUndo(true)", "NotifyPass"}));
    game.PassConfirmed();
    EXPECT_EQ(Take(), (Calls{"ShowCounts(6,0)", "ShowOutcome(GreenWins)"}));
    game.PlayAt(0, 0);
    game.PlayAt(6, 6);
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(GameTest, WhenNeitherSideCanMoveTheResultIsFinal)
{
    Game game(view, StateAt(DeadlockPosition, Green));
    game.PlayAt(1, 0);
    EXPECT_EQ(Take(), (Calls{"PaintDisc(G,2,0)", "PaintDisc(G,1,0)", "ShowCounts(3,1)", "EnableUndo(true)",
                             "NotifyPass"}));
    game.PassConfirmed();
    EXPECT_EQ(Take(), (Calls{"ShowCounts(3,1)", "ShowOutcome(GreenWins)"}));
    EXPECT_FALSE(game.AwaitingPass());
    const BoardCells final = game.Board();
    for (int column = 0; column < BoardSize; ++column)
        for (int row = 0; row < BoardSize; ++row)
            game.PlayAt(column, row);
    EXPECT_EQ(Take(), Calls{});
    EXPECT_EQ(game.Board(), final);
}

// While the game waits for the pass's answer, what the player tries
// behind the notice changes and shows nothing, and the answer then shows
// what it would have shown anyway.
struct WaitCase {
    const char* name;
    BoardCells board;
    std::vector<CellPos> moves;  // from `board`, green first; the last one makes a side pass
    const char* input;
    std::function<void(Game&)> tried;
};

void PrintTo(const WaitCase& c, std::ostream* out)
{
    *out << c.name << ", " << c.input;
}

std::vector<WaitCase> WaitCases()
{
    struct Wait {
        const char* name;
        BoardCells board;
        std::vector<CellPos> moves;
    };
    const Wait waits[] = {
        {"white passes", PassPosition, {{1, 0}}},
        {"neither side can move", DeadlockPosition, {{1, 0}}},
        {"white is wiped out", PassPosition, {{1, 0}, {7, 5}}},
    };
    struct Input {
        const char* name;
        std::function<void(Game&)> tried;
    };
    const Input inputs[] = {
        {"Start", [](Game& game) { game.StartGame(); }},
        {"Undo", [](Game& game) { game.UndoMove(); }},
        // Green's one move once white has passed: not before the answer.
        {"a move for the side that moves next", [](Game& game) { game.PlayAt(7, 5); }},
        {"every cell", [](Game& game) {
             for (int column = 0; column < BoardSize; ++column)
                 for (int row = 0; row < BoardSize; ++row)
                     game.PlayAt(column, row);
         }},
        {"Start, a move and Undo", [](Game& game) {
             game.StartGame();
             game.PlayAt(5, 3);
             game.UndoMove();
         }},
    };
    std::vector<WaitCase> cases;
    for (const Wait& wait : waits)
        for (const Input& input : inputs)
            cases.push_back({wait.name, wait.board, wait.moves, input.name, input.tried});
    return cases;
}

class WaitingGameTest : public GameTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitingGameTest, InputBehindTheNoticeChangesNothingAndTheAnswerShowsTheRest)
{
    const WaitCase& c = GetParam();
    Game game(view, StateAt(c.board, Green));
    for (std::size_t i = 0; i + 1 < c.moves.size(); ++i)
        PlayAndAnswer(game, c.moves[i].column, c.moves[i].row);
    game.PlayAt(c.moves.back().column, c.moves.back().row);
    ASSERT_EQ(Take().back(), "NotifyPass");
    ASSERT_TRUE(game.AwaitingPass());

    // The same game, answered with nothing tried behind the notice.
    Game untouched = game;
    untouched.PassConfirmed();
    const Calls answer = Take();
    const Position answered = Shown(untouched);
    const Position undone = Undone(untouched);

    const Position waiting = Shown(game);
    c.tried(game);
    EXPECT_EQ(Take(), Calls{});
    EXPECT_EQ(Shown(game), waiting);
    EXPECT_TRUE(game.AwaitingPass());

    game.PassConfirmed();
    EXPECT_EQ(Take(), answer);
    EXPECT_EQ(Shown(game), answered);
    EXPECT_EQ(Undone(game), undone);
    EXPECT_FALSE(game.AwaitingPass());
    // The answer counts once: a second one shows nothing.
    game.PassConfirmed();
    EXPECT_EQ(Take(), Calls{});
    EXPECT_EQ(Shown(game), answered);
}

INSTANTIATE_TEST_SUITE_P(Inputs, WaitingGameTest, testing::ValuesIn(WaitCases()), [](const auto& info) {
    std::string name = std::string(info.param.name) + "_" + info.param.input;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST_F(GameTest, AnAnswerWithNoPassToAnswerShowsNothing)
{
    Game game(view);
    game.PassConfirmed();
    game.StartGame();
    game.PlayAt(5, 3);
    Take();
    const Position before = Shown(game);
    game.PassConfirmed();
    EXPECT_EQ(Take(), Calls{});
    EXPECT_EQ(Shown(game), before);
}

// Whether play goes on, asked of the game at each kind of position.
TEST_F(GameTest, PlayGoesOnWhileEitherSideCanMove)
{
    EXPECT_FALSE(Game(view).PlayGoesOn());  // before the first Start
    EXPECT_TRUE(Game(view, StateAt(StartPosition, Green)).PlayGoesOn());

    Game pass(view, StateAt(PassPosition, Green));
    PlayAndAnswer(pass, 1, 0);  // white passes, green moves again
    EXPECT_FALSE(pass.CanMove(White));
    EXPECT_TRUE(pass.CanMove(Green));
    EXPECT_TRUE(pass.PlayGoesOn());

    Game deadlock(view, StateAt(DeadlockPosition, Green));
    PlayAndAnswer(deadlock, 1, 0);
    EXPECT_FALSE(deadlock.CanMove(Green));
    EXPECT_FALSE(deadlock.CanMove(White));
    EXPECT_FALSE(deadlock.PlayGoesOn());

    Game full(view, StateAt(NearlyFullPosition, Green));
    full.PlayAt(7, 7);
    full.PlayAt(2, 0);
    EXPECT_FALSE(full.PlayGoesOn());
}

TEST_F(GameTest, TheBoardFillingMoveEndsTheGameWithoutRotatingTheSnapshots)
{
    Game game(view, StateAt(NearlyFullPosition, Green));
    game.PlayAt(7, 7);
    EXPECT_EQ(Take(), (Calls{"PaintDisc(G,6,7)", "PaintDisc(G,6,6)", "PaintDisc(G,7,7)", "ShowCounts(55,8)",
                             "EnableUndo(true)", "PaintMarker(W,2,0)"}));
    const Position undoneBeforeLast = Undone(game);

    game.PlayAt(2, 0);
    EXPECT_EQ(Take(), (Calls{"PaintDisc(W,1,0)", "PaintDisc(W,1,1)", "PaintDisc(W,2,0)", "ShowCounts(53,11)",
                             "ShowOutcome(GreenWins)"}));
    EXPECT_EQ(game.Turn(), Green);
    EXPECT_EQ(Undone(game), undoneBeforeLast);

    // Undo therefore goes back past both moves, and leaves the result text.
    game.UndoMove();
    const Calls calls = Take();
    EXPECT_EQ(game.Board(), NearlyFullPosition);
    EXPECT_EQ(game.Turn(), Green);
    ASSERT_EQ(calls.size(), 2u + 62u + 2u);
    EXPECT_EQ(calls[0], "EnableUndo(false)");
    EXPECT_EQ(calls[1], "PaintBoard");
    EXPECT_EQ(calls[2], "PaintDisc(W,0,0)");
    EXPECT_EQ(calls[9], "PaintDisc(W,0,7)");  // column-outer, row-inner
    EXPECT_EQ(calls[10], "PaintDisc(G,1,0)");
    EXPECT_EQ(calls[64], "ShowCounts(52,10)");
    EXPECT_EQ(calls[65], "ClearTurnText");
}

TEST_F(GameTest, UndoAfterTheFirstMoveRestoresTheStart)
{
    Game game(view);
    game.StartGame();
    game.PlayAt(5, 3);
    Take();
    game.UndoMove();
    EXPECT_EQ(Take(), (Calls{"EnableUndo(false)", "PaintBoard", "PaintDisc(G,3,3)", "PaintDisc(W,3,4)",
                             "PaintDisc(W,4,3)", "PaintDisc(G,4,4)", "ShowCounts(2,2)", "ClearTurnText"}));
    EXPECT_EQ(game.Board(), StartPosition);
    EXPECT_EQ(game.Turn(), Green);
    EXPECT_EQ(UndoneAfterTheNextMove(game), (Position{StartPosition, Green}));
}

TEST_F(GameTest, OnlyTheLatestMoveCanBeTakenBack)
{
    Game game(view);
    game.StartGame();
    game.PlayAt(5, 3);
    const BoardCells afterFirst = game.Board();
    game.PlayAt(5, 4);  // white
    game.UndoMove();
    EXPECT_EQ(game.Board(), afterFirst);
    EXPECT_EQ(game.Turn(), White);

    // The undone position is now the saved one: the next move's undo comes
    // back here, not to the start.
    game.PlayAt(5, 2);  // white plays elsewhere
    ASSERT_NE(game.Board(), afterFirst);
    game.UndoMove();
    EXPECT_EQ(game.Board(), afterFirst);
    EXPECT_EQ(game.Turn(), White);
}

TEST_F(GameTest, UndoAfterAPassAndAMoveLetsTheGameGoOn)
{
    Game game(view, StateAt(PassPosition, Green));
    PlayAndAnswer(game, 1, 0);  // white must pass
    const BoardCells passPosition = game.Board();
    PlayAndAnswer(game, 7, 5);  // green moves again, and wipes white out
    Take();

    game.UndoMove();
    EXPECT_EQ(game.Board(), passPosition);
    // The side that moved after the pass is to move again, and can.
    EXPECT_EQ(game.Turn(), Green);
    const Calls undoCalls = Take();
    EXPECT_EQ(undoCalls.back(), "ClearTurnText");
    game.PlayAt(7, 5);
    EXPECT_NE(game.Board(), passPosition);
}

// The named games, played from Start as players play them: what each move
// shows, and where Undo goes at the end.
class NamedGameTest : public GameTest {
protected:
    // Plays the moves from Start, answering each pass; keeps the board after
    // each, and the calls of the last one and of the answer to its pass.
    template <typename Moves>
    void PlayGame(const Moves& moves)
    {
        game.StartGame();
        boards.assign(1, game.Board());
        for (const CellPos cell : moves) {
            Take();
            game.PlayAt(cell.column, cell.row);
            last = Take();
            answer.clear();
            if (game.AwaitingPass()) {
                game.PassConfirmed();
                answer = Take();
            }
            ASSERT_NE(game.Board(), boards.back()) << "no move at " << cell.column << "," << cell.row;
            boards.push_back(game.Board());
        }
    }

    Game game{view};
    std::vector<BoardCells> boards;  // the start, then after each move
    Calls last;
    Calls answer;
};

TEST_F(NamedGameTest, NeitherSideCanMoveWithDiscsOfBothLeft)
{
    PlayGame(test::games::NeitherCanMove);
    EXPECT_EQ(last.back(), "NotifyPass");
    EXPECT_EQ(answer, (Calls{"ShowCounts(15,44)", "ShowOutcome(WhiteWins)"}));
    EXPECT_FALSE(game.PlayGoesOn());
    for (int column = 0; column < BoardSize; ++column)
        for (int row = 0; row < BoardSize; ++row)
            game.PlayAt(column, row);
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(NamedGameTest, TheBoardFillingMoveEndsTheGameAndUndoGoesBackTwo)
{
    PlayGame(test::games::FullBoard);
    EXPECT_EQ(std::vector<std::string>(last.end() - 2, last.end()),
              (Calls{"ShowCounts(27,37)", "ShowOutcome(WhiteWins)"}));
    EXPECT_EQ(std::count(last.begin(), last.end(), "EnableUndo(true)"), 0);

    game.UndoMove();
    EXPECT_EQ(game.Board(), boards[boards.size() - 3]);
    EXPECT_EQ(game.Turn(), Green);  // back before the 59th move, green's
    const Calls undo = Take();
    EXPECT_EQ(undo.front(), "EnableUndo(false)");
    EXPECT_EQ(std::count_if(undo.begin(), undo.end(), [](const std::string& call) {
                  return call.rfind("ShowOutcome", 0) == 0;
              }),
              0);
}

TEST_F(NamedGameTest, UndoOfTheMoveThatForcedAPass)
{
    PlayGame(test::games::GreenPasses);
    ASSERT_EQ(last.back(), "NotifyPass");
    EXPECT_EQ(answer, Calls{});  // white moves again, with several moves
    game.UndoMove();
    EXPECT_EQ(game.Board(), boards[boards.size() - 2]);
    EXPECT_EQ(game.Turn(), White);  // a6 was white's
    EXPECT_EQ(Take().front(), "EnableUndo(false)");
}

TEST_F(NamedGameTest, APassAMoveThenUndoComesBackToThePass)
{
    PlayGame(test::games::GreenPassesThenWhiteMoves);
    game.UndoMove();
    EXPECT_EQ(game.Board(), boards[boards.size() - 2]);
    EXPECT_EQ(game.Turn(), White);  // green has no move there: white, who moved, moves again
    EXPECT_TRUE(game.CanMove(White));
}

}  // namespace
}  // namespace wixa

#include <gtest/gtest.h>

#include <ostream>

#include "fixtures.h"
#include "rules.h"

namespace wixa {
namespace {

using test::BoardFromRows;
using test::StartPosition;

// One line along the top row, walked rightwards from the start cell (0, 0).
struct LineCase {
    const char* name;
    const char* row0;
    int turn;
    int expected;
};

// ctest names each case by what this prints: its name, the same in every build.
void PrintTo(const LineCase& line, std::ostream* out)
{
    *out << line.name;
}

class CountFlipsLine : public testing::TestWithParam<LineCase> {};

TEST_P(CountFlipsLine, WalksToFirstOwnDiscAndChecksTheSum)
{
    const LineCase& c = GetParam();
    const BoardCells board = BoardFromRows({c.row0, "........", "........", "........", "........", "........",
                                            "........", "........"});
    EXPECT_EQ(CountFlips(board, c.turn, 1, 0, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CountFlipsLine,
    testing::Values(LineCase{"OccupiedStart", "GWG.....", Green, 0},
                    LineCase{"OpponentsToTheEdge", ".WWWWWWW", Green, 0},
                    LineCase{"OwnDiscAdjacent", ".GWG....", Green, 0},
                    LineCase{"OpponentEmptyOwn", ".W.G....", Green, 0},
                    LineCase{"EmptyThenOwn", "..G.....", Green, 0},
                    LineCase{"OwnBeyondAGap", ".WW.WG..", Green, 0},
                    LineCase{"NothingAtAll", "........", Green, 0},
                    LineCase{"K1", ".WG.....", Green, 1}, LineCase{"K2", ".WWG....", Green, 2},
                    LineCase{"K3", ".WWWG...", Green, 3}, LineCase{"K4", ".WWWWG..", Green, 4},
                    LineCase{"K5", ".WWWWWG.", Green, 5}, LineCase{"K6", ".WWWWWWG", Green, 6},
                    LineCase{"K3ForWhite", ".GGGW...", White, 3},
                    LineCase{"FirstOwnDiscEndsTheWalk", ".WGWG...", Green, 1}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// From (3, 3) every direction meets a different line; each code must walk
// its own way.
TEST(CountFlips, EachDirectionCodeWalksItsOwnWay)
{
    const BoardCells board = BoardFromRows({
        "...G....",
        ".G...W..",
        "....W...",
        "GWW.WG..",
        "..WWW...",
        ".G.W.G..",
        "...W....",
        "...G....",
    });
    struct Expect {
        int direction;
        int flips;
    };
    const Expect expected[] = {
        {1, 1},  // right: W, G
        {2, 2},  // left: W, W, G
        {3, 0},  // up: empty, empty, G
        {4, 3},  // down: W, W, W, G
        {5, 1},  // down-right: W, G
        {6, 0},  // up-right: W, W, empty, then the edge
        {7, 0},  // up-left: empty, G
        {8, 1},  // down-left: W, G
    };
    for (const Expect& e : expected)
        EXPECT_EQ(CountFlips(board, Green, e.direction, 3, 3), e.flips) << "direction " << e.direction;
    EXPECT_EQ(TotalFlips(board, Green, 3, 3), 8);
}

TEST(CountFlips, CodesOutsideOneToEightNameNoDirection)
{
    const BoardCells board = BoardFromRows({".WG.....", "W.......", "G.......", "........", "........", "........",
                                            "........", "........"});
    ASSERT_EQ(CountFlips(board, Green, 1, 0, 0), 1);
    for (const int code : {0, 9, -1, 100})
        EXPECT_EQ(CountFlips(board, Green, code, 0, 0), 0) << "code " << code;
}

TEST(Rules, StartPositionHasFourMovesForGreen)
{
    for (int column = 0; column < BoardSize; ++column) {
        for (int row = 0; row < BoardSize; ++row) {
            const bool legal = (CellPos{column, row} == CellPos{5, 3} || CellPos{column, row} == CellPos{3, 5} ||
                                CellPos{column, row} == CellPos{2, 4} || CellPos{column, row} == CellPos{4, 2});
            EXPECT_EQ(TotalFlips(StartPosition, Green, column, row), legal ? 1 : 0) << column << "," << row;
        }
    }
    const MoveScan scan = FindMoves(StartPosition, Green);
    EXPECT_EQ(scan.flipSum, 4);
    EXPECT_EQ(scan.moveCells, 4);
    // Column-outer order: (2,4), (3,5), (4,2), (5,3).
    EXPECT_EQ(scan.lastMove, (CellPos{5, 3}));
}

TEST(Rules, FindMovesSumsFlipsOverAllMoveCells)
{
    const BoardCells board = BoardFromRows({
        ".WWG....",
        "W.......",
        "G.......",
        "........",
        "........",
        "........",
        "........",
        ".......W",
    });
    // (0,0) turns 2 right and 1 down; nothing else brackets a white disc.
    const MoveScan scan = FindMoves(board, Green);
    EXPECT_EQ(scan.flipSum, 3);
    EXPECT_EQ(scan.moveCells, 1);
    EXPECT_EQ(scan.lastMove, (CellPos{0, 0}));
}

TEST(Rules, NoSideToMoveTurnsNothing)
{
    EXPECT_EQ(FindMoves(BoardCells{}, Empty).flipSum, 0);
    EXPECT_EQ(TotalFlips(BoardCells{}, Empty, 3, 3), 0);
}

TEST(Rules, CountDiscsCountsEachSidesDiscs)
{
    EXPECT_EQ(CountDiscs(StartPosition), (DiscCounts{2, 2}));
    EXPECT_EQ(CountDiscs(BoardCells{}), (DiscCounts{0, 0}));
}

struct OutcomeCase {
    int green;
    int white;
    bool final;
    Outcome expected;
};

TEST(Rules, TheOutcomeComesWithAWipeOutAFullBoardOrNoMoveLeft)
{
    const OutcomeCase cases[] = {
        {0, 5, false, Outcome::WhiteWins},   // green wiped out
        {5, 0, false, Outcome::GreenWins},   // white wiped out
        {30, 30, false, Outcome::None},      // still in play
        {32, 32, false, Outcome::Draw},      // full board
        {40, 24, false, Outcome::GreenWins}, // full board
        {1, 63, false, Outcome::WhiteWins},  // full board
        {20, 25, true, Outcome::WhiteWins},  // neither side can move
        {25, 20, true, Outcome::GreenWins},
        {20, 20, true, Outcome::Draw},
        {0, 64, false, Outcome::WhiteWins},  // wiped out on a full board
    };
    for (const OutcomeCase& c : cases)
        EXPECT_EQ(DecideOutcome(c.green, c.white, c.final), c.expected)
            << c.green << "/" << c.white << (c.final ? " final" : "");
}

}  // namespace
}  // namespace wixa

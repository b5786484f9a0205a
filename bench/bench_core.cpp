// Benchmarks of the game core: a move and its undo through the game object,
// the move scan on a midgame position, and perft beside the plain yardstick.
#include <benchmark/benchmark.h>

#include "game.h"
#include "perft.h"
#include "plain_perft.h"
#include "rules.h"

namespace {

using namespace wixa;

void BM_MoveAndUndo(benchmark::State& state)
{
    SilentView view;
    Game game(view);
    game.StartGame();
    for (auto _ : state) {
        game.PlayAt(5, 3);
        game.UndoMove();
        benchmark::DoNotOptimize(game);
    }
}
BENCHMARK(BM_MoveAndUndo);

// A position from the middle of a game: 30 discs, moves in most regions.
BoardCells MidgameBoard()
{
    constexpr const char* rows[BoardSize] = {
        "...W....",
        "..WWG...",
        ".GGWGW..",
        "..GGWWG.",
        ".WGWGGG.",
        "..WGWW..",
        "..G.W...",
        "........",
    };
    BoardCells board{};
    for (int row = 0; row < BoardSize; ++row)
        for (int column = 0; column < BoardSize; ++column)
            board[column][row] = rows[row][column] == 'G' ? Green : rows[row][column] == 'W' ? White : Empty;
    return board;
}

void BM_FindMovesMidgame(benchmark::State& state)
{
    const BoardCells board = MidgameBoard();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindMoves(board, Green));
}
BENCHMARK(BM_FindMovesMidgame);

template <std::uint64_t (*Count)(int)>
void BM_Perft7(benchmark::State& state)
{
    std::uint64_t leaves = 0;
    for (auto _ : state) {
        leaves = Count(7);
        benchmark::DoNotOptimize(leaves);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * leaves));
    state.SetLabel("items = leaves");
}
BENCHMARK(BM_Perft7<wixa::PerftFromStart>)->Name("BM_Perft7_GameFlow")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Perft7<plain::PerftFromStart>)->Name("BM_Perft7_PlainArray")->Unit(benchmark::kMillisecond);

}  // namespace

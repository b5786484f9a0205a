#include "plain_perft.h"

namespace plain {

namespace {

constexpr int N = 8;
constexpr int Steps[8][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

struct Position {
    int cell[N][N];
};

bool Inside(int c, int r)
{
    return c >= 0 && c < N && r >= 0 && r < N;
}

// The rule as the game states it: walk out to the first own disc, over empty
// cells and opponent discs alike, then turn the line only if every cell in
// between holds an opponent disc.
int FlipsInLine(const Position& p, int side, int c, int r, int dc, int dr)
{
    int n = 0;
    int sum = 0;
    for (c += dc, r += dr; Inside(c, r); c += dc, r += dr) {
        if (p.cell[c][r] == side)
            return n > 0 && sum == -side * n ? n : 0;
        sum += p.cell[c][r];
        ++n;
    }
    return 0;
}

bool IsMove(const Position& p, int side, int c, int r)
{
    if (p.cell[c][r] != 0)
        return false;
    for (const auto& s : Steps) {
        if (FlipsInLine(p, side, c, r, s[0], s[1]) > 0)
            return true;
    }
    return false;
}

int CountMoves(const Position& p, int side)
{
    int moves = 0;
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < N; ++r)
            moves += IsMove(p, side, c, r) ? 1 : 0;
    return moves;
}

void Play(Position& p, int side, int c, int r)
{
    for (const auto& s : Steps) {
        const int n = FlipsInLine(p, side, c, r, s[0], s[1]);
        for (int i = 1; i <= n; ++i)
            p.cell[c + i * s[0]][r + i * s[1]] = side;
    }
    p.cell[c][r] = side;
}

std::uint64_t Perft(const Position& p, int side, int depth)
{
    if (depth == 0)
        return 1;
    if (depth == 1) {
        const int moves = CountMoves(p, side);
        if (moves > 0)
            return moves;
        return 1;  // a pass or the end of the game: either way one leaf
    }

    std::uint64_t leaves = 0;
    bool moved = false;
    for (int c = 0; c < N; ++c) {
        for (int r = 0; r < N; ++r) {
            if (!IsMove(p, side, c, r))
                continue;
            Position child = p;
            Play(child, side, c, r);
            leaves += Perft(child, -side, depth - 1);
            moved = true;
        }
    }
    if (moved)
        return leaves;
    if (CountMoves(p, -side) == 0)
        return 1;
    return Perft(p, -side, depth - 1);
}

}  // namespace

std::uint64_t PerftFromStart(int depth)
{
    Position start{};
    start.cell[3][3] = start.cell[4][4] = -1;
    start.cell[4][3] = start.cell[3][4] = +1;
    return Perft(start, -1, depth);
}

}  // namespace plain

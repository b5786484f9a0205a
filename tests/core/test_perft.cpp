#include <gtest/gtest.h>

#include <cstdint>

#include "perft.h"
#include "plain_perft.h"

namespace {

// The published leaf counts of the game tree from the start position.
constexpr std::uint64_t Published[] = {4, 12, 56, 244, 1396, 8200, 55092, 390216};

TEST(Perft, GameFlowMatchesThePublishedCounts)
{
    for (int depth = 1; depth <= 8; ++depth)
        EXPECT_EQ(wixa::PerftFromStart(depth), Published[depth - 1]) << "depth " << depth;
}

// The yardstick the benchmarks compare against must count the same tree.
TEST(Perft, PlainImplementationMatchesThePublishedCounts)
{
    for (int depth = 1; depth <= 8; ++depth)
        EXPECT_EQ(plain::PerftFromStart(depth), Published[depth - 1]) << "depth " << depth;
}

}  // namespace

// wixa-perft-compare [DEPTH]: times the game flow's perft beside the plain
// array implementation in one run and prints the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "perft.h"
#include "plain_perft.h"

namespace {

template <typename F>
double Seconds(F&& f, std::uint64_t& leaves)
{
    const auto start = std::chrono::steady_clock::now();
    leaves = f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int depth = argc > 1 ? std::atoi(argv[1]) : 10;
    if (depth < 1 || depth > 14) {
        std::fprintf(stderr, "usage: wixa-perft-compare [DEPTH]   (1 to 14, default 10)\n");
        return 2;
    }
    // Alternate the two and keep each one's best time, so that a burst of
    // other work on the machine does not decide the ratio.
    constexpr int Rounds = 2;
    std::uint64_t plainLeaves = 0;
    std::uint64_t flowLeaves = 0;
    double plainTime = 1e30;
    double flowTime = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        plainTime = std::min(plainTime, Seconds([&] { return plain::PerftFromStart(depth); }, plainLeaves));
        flowTime = std::min(flowTime, Seconds([&] { return wixa::PerftFromStart(depth); }, flowLeaves));
    }
    std::printf("depth %d, best of %d runs each\n", depth, Rounds);
    std::printf("plain array   %12llu leaves  %7.3f s\n", static_cast<unsigned long long>(plainLeaves), plainTime);
    std::printf("game flow     %12llu leaves  %7.3f s\n", static_cast<unsigned long long>(flowLeaves), flowTime);
    std::printf("ratio         %.2f (target at most 1.50)\n", flowTime / plainTime);
    return plainLeaves == flowLeaves ? 0 : 1;
}

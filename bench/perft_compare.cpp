// wixa-perft-compare [DEPTH]: times the game flow's perft beside the plain
// array implementation in one run and prints the ratio.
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
    std::uint64_t plainLeaves = 0;
    std::uint64_t flowLeaves = 0;
    const double plainTime = Seconds([&] { return plain::PerftFromStart(depth); }, plainLeaves);
    const double flowTime = Seconds([&] { return wixa::PerftFromStart(depth); }, flowLeaves);
    std::printf("depth %d\n", depth);
    std::printf("plain array   %12llu leaves  %7.3f s\n", static_cast<unsigned long long>(plainLeaves), plainTime);
    std::printf("game flow     %12llu leaves  %7.3f s\n", static_cast<unsigned long long>(flowLeaves), flowTime);
    std::printf("ratio         %.2f (target at most 1.50)\n", flowTime / plainTime);
    return plainLeaves == flowLeaves ? 0 : 1;
}

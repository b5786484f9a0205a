// wixa-perft [DEPTH]: leaf counts of the game tree from the start position,
// for checking the rules against the published table.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "perft.h"

int main(int argc, char** argv)
{
    int depth = 8;
    if (argc > 1) {
        char* end = nullptr;
        const long value = std::strtol(argv[1], &end, 10);
        if (argc > 2 || *end != '\0' || value < 1 || value > 20) {
            std::fprintf(stderr, "usage: wixa-perft [DEPTH]   (DEPTH from 1 to 20, default 8)\n");
            return 2;
        }
        depth = static_cast<int>(value);
    }

    for (int d = 1; d <= depth; ++d) {
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t leaves = wixa::PerftFromStart(d);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("perft %d = %llu  %.1f ms\n", d, static_cast<unsigned long long>(leaves), elapsed.count());
        std::fflush(stdout);
    }
    return 0;
}

#pragma once

#include <cstdint>

// A plain, straightforward array implementation of the same rules and the
// same perft convention, with nothing of the game flow around it. It is the
// yardstick the real flow's perft is measured against.
namespace plain {

std::uint64_t PerftFromStart(int depth);

}  // namespace plain

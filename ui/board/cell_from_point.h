#pragma once

#include <optional>

#include "board/board_geometry.h"
#include "rules.h"

// Mapping from the board's design pixels to its cells, whatever the scale it
// is shown at (BoardImage::CellAt takes a point of the widget to its design
// pixel and asks here). The design is 403 pixels square with cells 50
// pixels apart; the grid lines are centred on 50 * i + 1.
namespace wixa {

constexpr int PointOffset = 3;   // pixel 3 starts the first cell's span
constexpr int InnerFirst = 4;    // a click counts only this far from the span's start ...
constexpr int InnerLast = 44;    // ... up to here, clear of the grid lines

// The cell whose 50-pixel span holds the position, dividing with truncation
// towards zero as the mouse mapping always has; nothing off the 8 x 8 board.
constexpr std::optional<CellPos> CellInSpan(int x, int y)
{
    const int column = (x - PointOffset) / CellPitch;
    const int row = (y - PointOffset) / CellPitch;
    if (!OnBoard(column, row))
        return std::nullopt;
    return CellPos{column, row};
}

// The cell a click lands on, or nothing when it hits a dead band around a
// grid line or maps outside the board. The remainder keeps the dividend's
// sign, so positions left of or above pixel 3 fall in a dead band too.
constexpr std::optional<CellPos> CellFromPoint(int x, int y)
{
    const int mx = (x - PointOffset) % CellPitch;
    const int my = (y - PointOffset) % CellPitch;
    if (mx < InnerFirst || mx > InnerLast || my < InnerFirst || my > InnerLast)
        return std::nullopt;
    return CellInSpan(x, y);
}

// The cell the mouse hovers over, with no dead band: X from 0 to 52 is
// column 0. Positions off the image's top or left, where truncation would
// still give column or row 0, map to nothing, as do those beyond the board.
constexpr std::optional<CellPos> HoverCell(int x, int y)
{
    if (x < 0 || y < 0)
        return std::nullopt;
    return CellInSpan(x, y);
}

}  // namespace wixa

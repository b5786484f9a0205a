#pragma once

#include <QString>

#include "rules.h"

namespace wixa {

class Game;

// A cell as players name it: the column letter a to h from the left, the
// row number 1 to 8 from the top ("d4").
QString CellCoordinate(CellPos cell);

// What a screen reader hears for a cell: its coordinate, then 緑, 白 or
// 空き, and 打てる where the side to move may play ("f4 空き 打てる").
QString CellName(const Game& game, CellPos cell);

}  // namespace wixa

#include "access/cell_names.h"

#include "game.h"
#include "texts/texts.h"

namespace wixa {

QString CellCoordinate(CellPos cell)
{
    return QChar(u'a' + cell.column) + QString::number(cell.row + 1);
}

QString CellName(const Game& game, CellPos cell)
{
    const int content = game.Board()[cell.column][cell.row];
    QString name = CellCoordinate(cell) + QLatin1Char(' ') +
                   (content == Green ? texts::SideGreen : content == White ? texts::SideWhite : texts::EmptyCell);
    if (game.Turn() != Empty && TotalFlips(game.Board(), game.Turn(), cell.column, cell.row) > 0)
        name += QLatin1Char(' ') + texts::CanPlay;
    return name;
}

}  // namespace wixa

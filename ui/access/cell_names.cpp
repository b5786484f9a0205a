#include "access/cell_names.h"

#include "game.h"
#include "texts/texts.h"

namespace wixa {

namespace {

// Two characters: the board has eight rows, so the number is one digit.
void AppendCoordinate(QString& text, CellPos cell)
{
    text.append(QChar(u'a' + cell.column)).append(QChar(u'1' + cell.row));
}

}  // namespace

QString CellCoordinate(CellPos cell)
{
    QString coordinate;
    AppendCoordinate(coordinate, cell);
    return coordinate;
}

QString CellName(const Game& game, CellPos cell)
{
    const int content = game.Board()[cell.column][cell.row];
    const QString& word = content == Green ? texts::SideGreen : content == White ? texts::SideWhite : texts::EmptyCell;
    const bool playable = game.Turn() != Empty && TotalFlips(game.Board(), game.Turn(), cell.column, cell.row) > 0;
    // Built in one piece: the accessible board names all 64 cells after
    // every change to tell a screen reader which differ.
    QString name;
    name.reserve(3 + word.size() + (playable ? 1 + texts::CanPlay.size() : 0));
    AppendCoordinate(name, cell);
    name.append(QLatin1Char(' ')).append(word);
    if (playable)
        name.append(QLatin1Char(' ')).append(texts::CanPlay);
    return name;
}

}  // namespace wixa

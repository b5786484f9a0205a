// From a pixel of the board image to the cell under it: a click with its
// dead bands around the grid lines, a hover without them.
#include <QTest>

#include "board/cell_from_point.h"

namespace wixa::test::cell_from_point {

// Checks at which pixels one cell ends and the next begins, for clicks and for hovering. Qt Test
// runs each slot ending in _data first, then calls the slot of the same name once per row of that
// table. The rows hold plain pixel positions and the expected cell, so the checks need no widget.
class CellFromPointTest : public QObject {
    Q_OBJECT

private slots:
    void cellFromPoint_data();
    void cellFromPoint();
    void hoverCell_data();
    void hoverCell();
};

// Column (or row) -1 means the click is ignored.
void CellFromPointTest::cellFromPoint_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");

    struct Edge {
        const char* name;
        int position;
        int cell;
    };
    const Edge edges[] = {
        {"0 negative remainder", 0, -1}, {"2 negative remainder", 2, -1}, {"6 dead band", 6, -1},
        {"7 first inner", 7, 0},         {"47 last inner", 47, 0},        {"48 dead band", 48, -1},
        {"53 dead band", 53, -1},        {"57 inner", 57, 1},             {"97 inner", 97, 1},
        {"98 dead band", 98, -1},        {"397 last cell", 397, 7},       {"398 outer strip", 398, -1},
        {"402 outer strip", 402, -1},    {"407 beyond the board", 407, -1}, {"447 beyond the board", 447, -1},
        {"460 beyond the board", 460, -1}, {"-43 negative", -43, -1},     {"-500 negative", -500, -1},
    };
    // Each edge is tried on both axes while the other coordinate stays at 30, well inside cell 0.
    // Position 57 gives the rows (57, 30) for column 1, row 0 and (30, 57) for column 0, row 1. An
    // ignored edge expects -1 for both, since one bad coordinate voids the click.
    for (const Edge& e : edges) {
        QTest::newRow(qPrintable(QStringLiteral("X=%1").arg(QString::fromLatin1(e.name))))
            << e.position << 30 << e.cell << (e.cell < 0 ? -1 : 0);
        QTest::newRow(qPrintable(QStringLiteral("Y=%1").arg(QString::fromLatin1(e.name))))
            << 30 << e.position << (e.cell < 0 ? -1 : 0) << e.cell;
    }
}

void CellFromPointTest::cellFromPoint()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, column);
    QFETCH(int, row);
    const auto cell = CellFromPoint(x, y);
    if (column < 0 || row < 0) {
        QVERIFY(!cell.has_value());
    } else {
        // QVERIFY returns from the slot on failure, so an empty result is never dereferenced
        // below.
        QVERIFY(cell.has_value());
        QCOMPARE(cell->column, column);
        QCOMPARE(cell->row, row);
    }
}

void CellFromPointTest::hoverCell_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("cell");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("52 no dead band") << 52 << 0;
    // Hovering changes cell here, at a pixel where a click is ignored.
    QTest::newRow("53") << 53 << 1;
    QTest::newRow("102") << 102 << 1;
    QTest::newRow("402 last pixel") << 402 << 7;
    QTest::newRow("403 beyond") << 403 << -1;
    QTest::newRow("-1 left of the image") << -1 << -1;
    QTest::newRow("-40 left of the image") << -40 << -1;
}

void CellFromPointTest::hoverCell()
{
    QFETCH(int, position);
    QFETCH(int, cell);
    // One row serves both axes, and only the coordinate being varied is compared.
    for (const bool alongX : {true, false}) {
        const auto hovered = alongX ? HoverCell(position, 30) : HoverCell(30, position);
        if (cell < 0) {
            QVERIFY(!hovered.has_value());
        } else {
            QVERIFY(hovered.has_value());
            QCOMPARE(alongX ? hovered->column : hovered->row, cell);
        }
    }
}

int Run(int& argc, char** argv)
{
    CellFromPointTest test;
    // The result is the number of failed checks, zero when all pass.
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::cell_from_point

#include "test_cell_from_point.moc"

#pragma once

#include <QPoint>
#include <QRect>
#include <QtMath>

#include "rules.h"

// Where everything on the board picture lies, in the design's pixels (the
// picture at 1x), and the rules that put a design edge on a scaled window:
// the board's on device pixels, the controls' on logical ones. The canvas,
// the cursor, the screen-reader table and the form's layout take their
// numbers from here, and the mouse mapping (cell_from_point.h) builds its
// dead bands on the cell pitch given here.
namespace wixa {

constexpr int CellPitch = 50;   // cells are 50 pixels apart
constexpr int LineWidth = 3;    // grid lines and borders are 3 pixels wide ...
constexpr int LineOffset = 1;   // ... centred on 50 * i + 1, so they cover 50 * i to 50 * i + 2
constexpr int BoardSide = BoardSize * CellPitch + LineWidth;  // 403

// Insets of the disc and marker bounding boxes from the cell's 50 * column
// corner, right and bottom edges excluded: a disc 43 pixels across, a marker 13.
constexpr int DiscNear = 5;
constexpr int DiscFar = 48;
constexpr int MarkerNear = 20;
constexpr int MarkerFar = 33;

// The keyboard cursor: a frame three pixels wide just inside the cell's
// grid lines, from 50 * i + 3 up to the next line at 50 * (i + 1).
constexpr int CursorNear = LineWidth;
constexpr int CursorFar = CellPitch;
constexpr int CursorWidth = 3;

constexpr int CentreOffset = 26;  // a cell's centre, clear of every dead band

// The cell's square with the grid lines around it.
constexpr QRect CellRect(CellPos cell)
{
    return {CellPitch * cell.column, CellPitch * cell.row, CellPitch + LineWidth, CellPitch + LineWidth};
}

constexpr QPoint CellCentre(CellPos cell)
{
    return {CellPitch * cell.column + CentreOffset, CellPitch * cell.row + CentreOffset};
}

// A cell's place in a list of the 64, row by row.
constexpr int IndexOf(CellPos cell)
{
    return cell.row * BoardSize + cell.column;
}

// Two edge rules put the design on a scaled window, each for its own kind
// of thing.
//
// The board is drawn by us, pixel by pixel, on the screen's device pixels,
// and every grid line must land whole on them at any ratio: the design
// edge e (between design pixels e - 1 and e) lands on device pixel
// D(e) = ceil(e * ratio). The small allowance keeps an edge that is whole in
// decimal (3 * 1.5) from rounding up in binary. Design pixel p covers device
// pixels D(p) to D(p + 1) - 1. The board's widget is one pixel larger than
// D(403) each way (see board_image.cpp), since Qt rounds a widget's own
// device extent.
inline int DeviceEdge(int e, qreal ratio)
{
    return qCeil(e * ratio - 1e-9);
}

// The form's controls and the form itself are drawn by Qt, which paints
// their insides at any size: each designed edge goes to the nearest logical
// pixel at the form's scale, so that controls touching by design still
// touch and none overlap, and the form keeps its designed proportions.
inline int ControlEdge(int e, qreal scale)
{
    return qRound(e * scale);
}

// A design rectangle's device pixels, every edge by the rule above.
inline QRect DeviceRect(const QRect& design, qreal ratio)
{
    const int left = DeviceEdge(design.left(), ratio);
    const int top = DeviceEdge(design.top(), ratio);
    return {left, top, DeviceEdge(design.left() + design.width(), ratio) - left,
            DeviceEdge(design.top() + design.height(), ratio) - top};
}

}  // namespace wixa

#include "board_image.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <vector>

#include "board_accessible.h"
#include "cell_from_point.h"

namespace wixa {

namespace {

// The pixel under the pointer. Positions may be fractional on a scaled
// screen; flooring keeps negative ones on the right side of zero.
QPoint PixelAt(const QMouseEvent* event)
{
    const QPointF position = event->position();
    return {qFloor(position.x()), qFloor(position.y())};
}

constexpr int CentreOffset = 26;  // a cell's centre, clear of every dead band
// The cursor: a frame three pixels wide just inside the cell's grid lines,
// on the board's blue around any disc, so it shows the same on every cell.
constexpr int CursorNear = 3;
constexpr int CursorFar = 50;
constexpr int CursorWidth = 3;
constexpr QRgb CursorColour = qRgb(255, 255, 0);

QRect CursorRect(CellPos cell)
{
    return QRect(QPoint(CellPitch * cell.column + CursorNear, CellPitch * cell.row + CursorNear),
                 QPoint(CellPitch * cell.column + CursorFar - 1, CellPitch * cell.row + CursorFar - 1));
}

// For each device pixel along one side, the logical pixel it shows.
std::vector<int> SourcePixels(int logicalSide, qreal ratio)
{
    // Pixel edges land on ceil(e * ratio); the small allowance keeps an edge
    // that is whole in decimal (3 * 1.5) from rounding up in binary.
    const auto deviceEdge = [ratio](int edge) { return qCeil(edge * ratio - 1e-9); };
    std::vector<int> source;
    source.reserve(deviceEdge(logicalSide));
    for (int logical = 0; logical < logicalSide; ++logical) {
        source.insert(source.end(), deviceEdge(logical + 1) - deviceEdge(logical), logical);
    }
    return source;
}

}  // namespace

QImage ScaleExactly(const QImage& picture, qreal ratio)
{
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const std::vector<int> columns = SourcePixels(source.width(), ratio);
    const std::vector<int> rows = SourcePixels(source.height(), ratio);
    QImage scaled(int(columns.size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < scaled.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::copy_n(reinterpret_cast<const QRgb*>(scaled.constScanLine(y - 1)), scaled.width(), line);
            continue;
        }
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(rows[y]));
        for (int x = 0; x < scaled.width(); ++x) {
            line[x] = from[columns[x]];
        }
    }
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

BoardImage::BoardImage(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(BoardCanvas::Side, BoardCanvas::Side);
    setMouseTracking(true);
    // The keyboard reaches the board by Tab only: a click plays, and leaves
    // the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // paintEvent covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

BoardCanvas& BoardImage::Canvas()
{
    return canvas_;
}

void BoardImage::PaintBoard()
{
    canvas_.PaintBoard();
    PictureChanged();
    NoteBoardChanged(this);
}

void BoardImage::PaintDisc(int side, int column, int row)
{
    canvas_.PaintDisc(side, column, row);
    PictureChanged();
    NoteBoardChanged(this);
}

void BoardImage::PaintMarker(int side, int column, int row)
{
    canvas_.PaintMarker(side, column, row);
    PictureChanged();
}

void BoardImage::PaintSplash()
{
    canvas_.PaintSplash();
    PictureChanged();
}

void BoardImage::ShowGame(const Game* game)
{
    game_ = game;
}

QPoint BoardImage::CellCentre(CellPos cell)
{
    return {CellPitch * cell.column + CentreOffset, CellPitch * cell.row + CentreOffset};
}

void BoardImage::PressCell(CellPos cell)
{
    emit pressed(CellCentre(cell));
}

void BoardImage::PictureChanged()
{
    scaledStale_ = true;
    update();
}

void BoardImage::paintEvent(QPaintEvent* /*event*/)
{
    // Either image carries its device pixel ratio, so it lands on the
    // screen's pixels one for one; Qt clips to the dirty region.
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0) {
        painter.drawImage(QPoint(0, 0), canvas_.Image());
    } else {
        if (scaledStale_ || scaled_.devicePixelRatio() != ratio) {
            scaled_ = ScaleExactly(canvas_.Image(), ratio);
            scaledStale_ = false;
        }
        painter.drawImage(QPoint(0, 0), scaled_);
    }
    if (hasFocus()) {
        // Over the copy on the screen, never into the picture itself.
        const QRect frame = CursorRect(cursor_);
        QPainterPath ring;  // the frame less its inside, by the odd-even rule
        ring.addRect(frame);
        ring.addRect(frame.adjusted(CursorWidth, CursorWidth, -CursorWidth, -CursorWidth));
        painter.fillPath(ring, QColor(CursorColour));
    }
}

void BoardImage::keyPressEvent(QKeyEvent* event)
{
    CellPos next = cursor_;
    switch (event->key()) {
    case Qt::Key_Left: next.column = std::max(0, next.column - 1); break;
    case Qt::Key_Right: next.column = std::min(BoardSize - 1, next.column + 1); break;
    case Qt::Key_Up: next.row = std::max(0, next.row - 1); break;
    case Qt::Key_Down: next.row = std::min(BoardSize - 1, next.row + 1); break;
    case Qt::Key_Home: next.column = 0; break;
    case Qt::Key_End: next.column = BoardSize - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        PressCell(cursor_);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    MoveCursor(next);
}

void BoardImage::MoveCursor(CellPos cell)
{
    update(CursorRect(cursor_));
    cursor_ = cell;
    update(CursorRect(cursor_));
    // The turn field follows the cursor as it follows the mouse.
    emit moved(CellCentre(cursor_));
    NoteCursorMoved(this);
}

void BoardImage::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update(CursorRect(cursor_));
    NoteBoardFocused(this);
}

void BoardImage::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update(CursorRect(cursor_));
}

void BoardImage::mousePressEvent(QMouseEvent* event)
{
    emit pressed(PixelAt(event));
}

void BoardImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt turns a double click's second press into this event instead of a
    // press; the board treats it as the press it is.
    emit pressed(PixelAt(event));
}

void BoardImage::mouseMoveEvent(QMouseEvent* event)
{
    emit moved(PixelAt(event));
}

}  // namespace wixa

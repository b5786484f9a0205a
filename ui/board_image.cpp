#include "board_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace wixa {

namespace {

// The pixel under the pointer. Positions may be fractional on a scaled
// screen; flooring keeps negative ones on the right side of zero.
QPoint PixelAt(const QMouseEvent* event)
{
    const QPointF position = event->position();
    return {qFloor(position.x()), qFloor(position.y())};
}

}  // namespace

BoardImage::BoardImage(QWidget* parent)
    : QWidget(parent), canvas_(devicePixelRatio())
{
    setFixedSize(BoardCanvas::Side, BoardCanvas::Side);
    setMouseTracking(true);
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
    update();
}

void BoardImage::PaintDisc(int side, int column, int row)
{
    canvas_.PaintDisc(side, column, row);
    update();
}

void BoardImage::PaintMarker(int side, int column, int row)
{
    canvas_.PaintMarker(side, column, row);
    update();
}

void BoardImage::PaintSplash()
{
    canvas_.PaintSplash();
    update();
}

void BoardImage::paintEvent(QPaintEvent* /*event*/)
{
    // The image carries its device pixel ratio, so it lands on the widget's
    // 403 x 403 logical pixels one for one; Qt clips to the dirty region.
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), canvas_.Image());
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

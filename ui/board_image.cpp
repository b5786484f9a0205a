#include "board_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace wixa {

namespace {

// The pixel under the pointer. Positions may be fractional on a scaled
// screen; flooring keeps negative ones on the right side of zero.
QPoint PixelAt(const QMouseEvent* event)
{
    const QPointF position = event->position();
    return {qFloor(position.x()), qFloor(position.y())};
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
}

void BoardImage::PaintDisc(int side, int column, int row)
{
    canvas_.PaintDisc(side, column, row);
    PictureChanged();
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
        return;
    }
    if (scaledStale_ || scaled_.devicePixelRatio() != ratio) {
        scaled_ = ScaleExactly(canvas_.Image(), ratio);
        scaledStale_ = false;
    }
    painter.drawImage(QPoint(0, 0), scaled_);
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

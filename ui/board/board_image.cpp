#include "board/board_image.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QtMath>

#include <algorithm>

#include "board/cell_from_point.h"

namespace wixa {

namespace {

// The widget's side at a scale: one pixel more than the picture each
// way, since at a fractional ratio Qt rounds the widget's device extent,
// which could cut off the picture's last device column and row. The extra
// pixel shows the form behind it, and no click or hover there reaches a cell.
int SideAt(qreal scale)
{
    return DeviceEdge(BoardCanvas::Side, scale) + 1;
}

constexpr QRgb CursorColour = qRgb(255, 255, 0);

// The cursor's frame for a cell, and the hole inside it, in design pixels:
// on the board's blue around any disc, so it shows the same on every cell.
QRect CursorRect(CellPos cell)
{
    const QPoint corner(CellPitch * cell.column, CellPitch * cell.row);
    return QRect(corner + QPoint(CursorNear, CursorNear), corner + QPoint(CursorFar - 1, CursorFar - 1));
}

}  // namespace

BoardImage::BoardImage(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(SideAt(scale_), SideAt(scale_));
    setMouseTracking(true);
    // Touch comes as touch, not as the mouse Qt would make of it: a finger
    // plays when it lifts, not when it lands.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The keyboard reaches the board by Tab only: a click plays, and leaves
    // the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void BoardImage::PaintBoard()
{
    picture_.PaintBoard();
    update();
    emit changed();
}

void BoardImage::PaintDisc(int side, int column, int row)
{
    picture_.PaintDisc(side, column, row);
    UpdateCell({column, row});
    emit changed();
}

void BoardImage::PaintMarker(int side, int column, int row)
{
    picture_.PaintMarker(side, column, row);
    UpdateCell({column, row});
}

void BoardImage::PaintSplash()
{
    picture_.PaintSplash();
    update();
}

void BoardImage::SetScale(qreal scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    setFixedSize(SideAt(scale), SideAt(scale));
    update();
}

QRect BoardImage::ShownRect(const QRect& design) const
{
    return DeviceRect(design, scale_);
}

void BoardImage::ShowGame(const Game* game)
{
    game_ = game;
}

void BoardImage::ActivateCell(CellPos cell)
{
    emit cellActivated(cell);
}

void BoardImage::paintEvent(QPaintEvent* /*event*/)
{
    // The picture is painted at the screen's ratio times the scale, so it
    // lands on the screen's pixels one for one; Qt clips to the dirty region.
    // A drag that resizes the window paints once per frame, and the picture
    // is painted again from its record only here, once per new scale.
    QPainter painter(this);
    const qreal screen = devicePixelRatioF();
    const qreal ratio = screen * scale_;
    painter.scale(1 / screen, 1 / screen);  // device pixels from here on
    painter.drawImage(QPoint(0, 0), picture_.AtRatio(ratio));
    if (hasFocus()) {
        // Over the copy on the screen, never into the picture itself, on the
        // device pixels of its design frame by the same edge rule, so it
        // never touches a grid line.
        const QRect frame = DeviceRect(CursorRect(cursor_), ratio);
        const QRect hole = DeviceRect(CursorRect(cursor_).adjusted(CursorWidth, CursorWidth, -CursorWidth,
                                                                  -CursorWidth), ratio);
        QPainterPath ring;  // the frame less its inside, by the odd-even rule
        ring.addRect(frame);
        ring.addRect(hole);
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
        ActivateCell(cursor_);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    MoveCursor(next);
}

// A cell with a pixel around it, for rounding on the way to the screen: a
// move repaints its few cells, not the whole board, however large it is.
void BoardImage::UpdateCell(CellPos cell)
{
    update(ShownRect(CellRect(cell)).adjusted(-1, -1, 1, 1));
}

void BoardImage::MoveCursor(CellPos cell)
{
    UpdateCell(cursor_);
    cursor_ = cell;
    UpdateCell(cursor_);
    emit cursorMoved(cursor_);
}

void BoardImage::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    UpdateCell(cursor_);
    emit focusEntered();
}

void BoardImage::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    UpdateCell(cursor_);
}

std::optional<CellPos> BoardImage::CellAt(QPointF position, Aim aim) const
{
    // The design pixel under the point. Flooring keeps negative positions on
    // the right side of zero; at scale 1 it is the logical pixel under it.
    const QPointF design = position / scale_;
    const int x = qFloor(design.x());
    const int y = qFloor(design.y());
    return aim == Aim::Press ? CellFromPoint(x, y) : HoverCell(x, y);
}

void BoardImage::mousePressEvent(QMouseEvent* event)
{
    emit pressed(CellAt(event->position(), Aim::Press));
}

void BoardImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt turns a double click's second press into this event instead of a
    // press; the board treats it as the press it is.
    emit pressed(CellAt(event->position(), Aim::Press));
}

void BoardImage::mouseMoveEvent(QMouseEvent* event)
{
    emit hovered(CellAt(event->position(), Aim::Hover));
}

bool BoardImage::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // A touchpad moves the pointer, which comes as the mouse.
        if (touch->device()->type() != QInputDevice::DeviceType::TouchScreen)
            return QWidget::event(event);
        TouchEvent(touch);
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void BoardImage::TouchEvent(QTouchEvent* event)
{
    // A sequence begins with the first finger on the image: that one is
    // followed to its end. A finger that lands beside it is another hand
    // or a palm, and plays nothing.
    if (event->type() == QEvent::TouchBegin)
        finger_ = event->points().isEmpty() ? std::nullopt : std::optional<int>(event->points().first().id());
    if (event->type() == QEvent::TouchCancel) {
        finger_.reset();
        return;
    }
    if (!finger_)
        return;
    for (const QEventPoint& point : event->points()) {
        if (point.id() != *finger_)
            continue;
        if (point.state() == QEventPoint::State::Released) {
            finger_.reset();
            emit lifted(CellAt(point.position(), Aim::Press));
        } else {
            emit hovered(CellAt(point.position(), Aim::Hover));
        }
        return;
    }
}

}  // namespace wixa

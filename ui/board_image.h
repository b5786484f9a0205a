#pragma once

#include <QPoint>
#include <QWidget>

#include "board_canvas.h"

class QMouseEvent;
class QPaintEvent;

namespace wixa {

// The board image `Image1`: owns the board canvas, copies its bitmap to the
// screen 1:1 and reports mouse presses and moves in its own pixel
// coordinates. The main form places it, paints through it and listens to it.
class BoardImage : public QWidget {
    Q_OBJECT

public:
    explicit BoardImage(QWidget* parent = nullptr);

    BoardCanvas& Canvas();

    // Each paints on the canvas and schedules a repaint, so the screen
    // changes once the handler returns or while a modal box runs the loop.
    void PaintBoard();
    void PaintDisc(int side, int column, int row);
    void PaintMarker(int side, int column, int row);
    void PaintSplash();

signals:
    // While a button is held the image keeps the mouse, so positions may lie
    // outside 0..402.
    void pressed(QPoint position);  // any button; a double click's second press too
    void moved(QPoint position);    // with or without a button held

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    BoardCanvas canvas_;
};

}  // namespace wixa

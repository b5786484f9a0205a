#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>


#include "board_canvas.h"
#include "rules.h"

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace wixa {

class Game;

// The picture at a device pixel ratio: every logical pixel becomes a block of
// device pixels, the edge between logical pixels e - 1 and e falling on device
// pixel ceil(e * ratio). At 2 each pixel is 2 x 2; at 1.5 blocks of 1 and 2
// alternate. No pixel is blended, so the scaled board shows only the
// picture's own colours and every span keeps its logical place.
QImage ScaleExactly(const QImage& picture, qreal ratio);

// The board image `Image1`: owns the board canvas, copies its bitmap to the
// screen 1:1 and reports mouse presses and moves in its own pixel
// coordinates. The main form places it, paints through it and listens to it.
// On a scaled screen it shows the picture scaled exactly, so the board looks
// the same at every ratio, only larger.
//
// It also plays by keyboard: while it has the focus a cursor cell is drawn
// over the picture (never into it), the arrows, Home and End move it, and
// Enter or Space report a press at its centre, as a left click there would.
// Screen readers see the board as a table of cells (board_accessible.h),
// named from the game the form shows on it.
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

    // The game whose cells the board names for screen readers.
    void ShowGame(const Game* game);
    const Game* ShownGame() const { return game_; }

    CellPos Cursor() const { return cursor_; }
    // A press at the cell's centre, as the mouse makes it: the accessible
    // cells' action and the keyboard play through here.
    void PressCell(CellPos cell);
    static QPoint CellCentre(CellPos cell);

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
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PictureChanged();
    void MoveCursor(CellPos cell);

    BoardCanvas canvas_;
    QImage scaled_;  // the picture at the screen's ratio, when that is not 1
    bool scaledStale_ = true;
    const Game* game_ = nullptr;
    CellPos cursor_{0, 0};
};

}  // namespace wixa

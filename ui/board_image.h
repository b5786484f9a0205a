#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "board_picture.h"
#include "rules.h"

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace wixa {

class Game;

// The board image `Image1`: owns the board's picture (board_picture.h),
// shows it at the screen's own resolution, one device pixel for one, as
// sharp as the text around it, and reports mouse presses and moves in its
// own (design) pixel coordinates. The main form places it, paints through
// it and listens to it.
//
// It also plays by keyboard: while it has the focus a cursor cell is drawn
// over the picture (never into it), the arrows, Home and End move it, and
// Enter or Space activate its cell. Screen readers see the board as a
// table of cells (board_accessible.h), named from the game the form shows
// on it; the table follows the board through its signals.
class BoardImage : public QWidget {
    Q_OBJECT

public:
    explicit BoardImage(QWidget* parent = nullptr);

    // The picture at the design size, and as the screen shows it at a
    // device pixel ratio.
    const BoardCanvas& Canvas() const { return picture_.Canvas(); }
    const QImage& DevicePicture(qreal ratio) { return picture_.AtRatio(ratio); }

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
    // Plays at a cell by name, not by pixel: the accessible cells' action
    // and the keyboard come through here.
    void ActivateCell(CellPos cell);

signals:
    // The mouse, in the image's pixels. While a button is held the image
    // keeps the mouse, so positions may lie outside 0..402.
    void pressed(QPoint position);  // any button; a double click's second press too
    void moved(QPoint position);    // with or without a button held
    // The keyboard or a screen reader chose a cell to play.
    void cellActivated(CellPos cell);
    // The cells shown changed: the board or a disc was painted.
    void changed();
    void cursorMoved(CellPos cell);
    void focusEntered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void MoveCursor(CellPos cell);
    void UpdateCursor(CellPos cell);

    BoardPicture picture_;
    const Game* game_ = nullptr;
    CellPos cursor_{0, 0};
};

}  // namespace wixa

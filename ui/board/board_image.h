#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "board/board_picture.h"
#include "rules.h"

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace wixa {

class Game;

// The board image `Image1`: owns the board's picture (board_picture.h),
// shows it at the screen's own resolution times the form's scale, one
// device pixel for one, as sharp as the text around it, and reports mouse
// presses and moves in design pixel coordinates, whatever the scale. The
// main form places it, paints through it and listens to it.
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

    // The form's scale: the board shows its design at this many logical
    // pixels for one, painted at the screen's ratio times it.
    void SetScale(qreal scale);
    qreal Scale() const { return scale_; }
    // A design rectangle of the picture in the widget's logical pixels, by
    // the same edge rule as the picture, so it covers what is drawn there.
    QRect ShownRect(const QRect& design) const;
    // The design pixel under a point of the widget. Flooring keeps negative
    // positions on the right side of zero; at scale 1 it is the logical
    // pixel under the point.
    QPoint DesignPixelAt(QPointF position) const;

    CellPos Cursor() const { return cursor_; }
    // Plays at a cell by name, not by pixel: the accessible cells' action
    // and the keyboard come through here.
    void ActivateCell(CellPos cell);

signals:
    // The mouse, in the design's pixels at any scale. While a button is
    // held the image keeps the mouse, so positions may lie outside 0..402.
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
    void UpdateCell(CellPos cell);

    BoardPicture picture_;
    const Game* game_ = nullptr;
    CellPos cursor_{0, 0};
    qreal scale_ = 1.0;
};

}  // namespace wixa

#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

#include "board/board_picture.h"
#include "rules.h"

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QTouchEvent;

namespace wixa {

class Game;

// The board image `Image1`: owns the board's picture (board_picture.h),
// shows it at the screen's own resolution times the form's scale, one
// device pixel for one, as sharp as the text around it, and turns every
// input into a cell: mouse presses and moves, a finger on a touch screen,
// keys and a screen reader's action. The main form places it, tells it
// the scale, paints through it and listens to it; the form never sees a
// pixel of the board.
//
// A finger is a pointer that shows before it plays: while it is down it
// hovers over the cell under it, and lifting it plays there. One finger at
// a time: another that lands while it is down is not followed.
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

    // Each paints on the canvas and schedules a repaint, so the screen
    // changes once the handler returns or while a modal box runs the loop.
    void PaintBoard();
    void PaintDisc(int side, int column, int row);
    void PaintMarker(int side, int column, int row);
    void PaintSplash();

    // The game whose cells the board names for screen readers.
    void ShowGame(const Game* game);
    const Game* ShownGame() const { return game_; }

    // The form's scale, from the form's layout: the board shows its design
    // at this many logical pixels for one, painted at the screen's ratio
    // times it, and sizes itself to match.
    void SetScale(qreal scale);
    // A design rectangle of the picture in the widget's logical pixels, by
    // the same edge rule as the picture, so it covers what is drawn there.
    QRect ShownRect(const QRect& design) const;
    // The cell under a point of the widget, at any scale: for a press,
    // nothing on the dead bands around the grid lines; for hovering, the
    // whole 50-pixel span of each cell. Nothing off the board.
    enum class Aim { Press, Hover };
    std::optional<CellPos> CellAt(QPointF position, Aim aim) const;

    CellPos Cursor() const { return cursor_; }
    // Plays at a cell by name, not by pixel: the accessible cells' action
    // and the keyboard come through here.
    void ActivateCell(CellPos cell);

signals:
    // The mouse, as the cell it pressed or moved over, or no cell on a dead
    // band or off the board (while a button is held the image keeps the
    // mouse, so it may be far outside).
    void pressed(std::optional<CellPos> cell);  // any button; a double click's second press too
    void hovered(std::optional<CellPos> cell);  // with or without a button held; a finger down too
    // A finger on a touch screen lifted, as the cell it left, by the same
    // aim as a press: no cell on a dead band or off the board.
    void lifted(std::optional<CellPos> cell);
    // The keyboard or a screen reader chose a cell to play.
    void cellActivated(CellPos cell);
    // The cells shown changed: the board or a disc was painted, or the
    // game shown moved on to the other side without a paint (a pass).
    void changed();
    void cursorMoved(CellPos cell);
    void focusEntered();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void TouchEvent(QTouchEvent* event);
    void MoveCursor(CellPos cell);
    void UpdateCell(CellPos cell);

    BoardPicture picture_;
    const Game* game_ = nullptr;
    CellPos cursor_{0, 0};
    qreal scale_ = 1.0;
    std::optional<int> finger_;  // the touch point followed, while it is down
};

}  // namespace wixa

#pragma once

// Drives the real main form the way the mouse does, for the window tests and
// the soak: mouse events straight to the board image, a watcher that
// answers every modal message box, and the board read as a player reads it,
// from its picture or through a screen reader's table.

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "board/board_canvas.h"
#include "board/board_geometry.h"
#include "board/board_image.h"
#include "rules.h"
#include "window/main_form.h"

namespace wixa::test {

// The centre of a cell on the board image.
inline QPoint CellPoint(int column, int row)
{
    return CellCentre({column, row});
}

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint position, Qt::MouseButton button,
                      Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(position), QPointF(target->mapToGlobal(position)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void Press(QWidget* target, QPoint position, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons alsoHeld = Qt::NoButton)
{
    SendMouse(target, QEvent::MouseButtonPress, position, button, alsoHeld | button);
}

inline void Release(QWidget* target, QPoint position, Qt::MouseButton button = Qt::LeftButton,
                    Qt::MouseButtons stillHeld = Qt::NoButton)
{
    SendMouse(target, QEvent::MouseButtonRelease, position, button, stillHeld);
}

inline void Click(QWidget* target, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    Press(target, position, button);
    Release(target, position, button);
}

// Press, release, then the second press as Qt reports a double click.
inline void DoubleClick(QWidget* target, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    Click(target, position, button);
    SendMouse(target, QEvent::MouseButtonDblClick, position, button, button);
    Release(target, position, button);
}

inline void MoveTo(QWidget* target, QPoint position, Qt::MouseButtons held = Qt::NoButton)
{
    SendMouse(target, QEvent::MouseMove, position, Qt::NoButton, held);
}

// The board's picture as the screen shows it, in device pixels, without the
// form's spare pixel beyond it; at scale 1 on an unscaled screen, the
// designed 403 x 403 picture. The keyboard cursor shows only while the board
// has the focus.
inline QImage PictureShown(QWidget* board)
{
    QImage shown = board->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shown.devicePixelRatio();
    shown.setDevicePixelRatio(1);
    const int side = DeviceEdge(BoardCanvas::Side, ratio);
    return shown.copy(0, 0, side, side);
}

// The board as a screen reader finds it: a table of cells.
inline QAccessibleTableInterface* BoardTable(QWidget* board)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(board);
    QAccessibleTableInterface* table = accessible ? accessible->tableInterface() : nullptr;
    if (!table)
        qFatal("the board is no table for screen readers");
    return table;
}

// A cell as a screen reader reads it: its name, such as "f4 緑 打てる".
inline QString CellRead(QAccessibleTableInterface* table, CellPos cell)
{
    QAccessibleInterface* accessible = table->cellAt(cell.row, cell.column);
    if (!accessible)
        qFatal("the board has no cell %d,%d for screen readers", cell.column, cell.row);
    return accessible->text(QAccessible::Name);
}

inline QString CellRead(QWidget* board, CellPos cell)
{
    return CellRead(BoardTable(board), cell);
}

// The board as a screen reader reads it, in one pass over its cells: the
// discs as the rules' board (緑 Green, 白 White, 空き Empty; any other word
// is a fault, and stops the test), and the cells named as playable for the
// side to move (打てる).
struct BoardSeen {
    BoardCells discs{};
    std::vector<CellPos> playable;
};

inline BoardSeen ReadBoard(QWidget* board)
{
    QAccessibleTableInterface* table = BoardTable(board);
    BoardSeen seen;
    for (int column = 0; column < BoardSize; ++column) {
        for (int row = 0; row < BoardSize; ++row) {
            // "f4 緑", "f4 空き 打てる": the content after the cell's coordinate.
            const QString name = CellRead(table, {column, row});
            const QStringView content = QStringView(name).mid(3);
            const bool playable = content.endsWith(u" 打てる");
            const QStringView word = playable ? content.chopped(4) : content;
            if (word == u"緑")
                seen.discs[column][row] = Green;
            else if (word == u"白")
                seen.discs[column][row] = White;
            else if (word != u"空き")
                qFatal("cell %d,%d read as %s", column, row, qPrintable(name));
            if (playable)
                seen.playable.push_back({column, row});
        }
    }
    return seen;
}

inline BoardCells BoardRead(QWidget* board)
{
    return ReadBoard(board).discs;
}

// Every cell's name, row by row, as a screen reader reads them.
inline QStringList CellNames(QWidget* board)
{
    QAccessibleTableInterface* table = BoardTable(board);
    QStringList names;
    for (int row = 0; row < BoardSize; ++row)
        for (int column = 0; column < BoardSize; ++column)
            names << CellRead(table, {column, row});
    return names;
}

// What a player sees of the game: every cell as a screen reader reads it,
// with the cells the side to move may play, the four fields and Undo's state.
inline QStringList SeenByAPlayer(QWidget* form)
{
    QStringList seen = CellNames(form->findChild<BoardImage*>(QStringLiteral("Image1")));
    for (const char* field : {"Edit1", "Edit2", "Edit3", "Edit4"})
        seen << form->findChild<QLineEdit*>(QString::fromLatin1(field))->text();
    return seen << QString::number(form->findChild<QPushButton*>(QStringLiteral("Button3"))->isEnabled());
}

// The side the turn field names with the mouse over a1, found where a
// screen reader says it is drawn, as a player asks whose turn it is: Green,
// White, or Empty while it names neither. It leaves the turn field showing
// a1's count.
inline int TurnShown(QWidget* form)
{
    auto* board = form->findChild<BoardImage*>(QStringLiteral("Image1"));
    auto* turnField = form->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    const QRect a1 = BoardTable(board)->cellAt(0, 0)->rect();
    MoveTo(board, board->mapFromGlobal(a1.center()));
    const QString turn = turnField->text();
    return turn.startsWith(QStringLiteral("緑番：")) ? Green : turn.startsWith(QStringLiteral("白番：")) ? White
                                                                                                         : Empty;
}

// A window test's real form, and its controls found by their names as a
// user finds them by their places: the test classes derive from this.
class FormTest : public QObject {
protected:
    std::unique_ptr<TForm1> form;

    template <typename T>
    T* Control(const char* name) const
    {
        T* control = form->findChild<T*>(QString::fromLatin1(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
    // What a field shows.
    QString Text(const char* field) const { return Control<QLineEdit>(field)->text(); }
    BoardImage* Board() const { return Control<BoardImage>("Image1"); }
    int TurnShown() const { return test::TurnShown(form.get()); }
};

// The controls as designed: where each stands in the form's client area at
// scale 1, its class, its font's pixel size and its text. A label sizes
// itself to its caption: only its place is designed.
struct DesignedControl {
    const char* name;
    const char* className;
    QRect rect;
    int fontPixels;  // 0: the board, which has no font of its own
    const char* text;
};
inline const std::vector<DesignedControl> DesignedControls{
    {"Image1", "wixa::BoardImage", {8, 40, 403, 403}, 0, ""},
    {"Label1", "QLabel", {42, 456, 0, 0}, 12, "緑 ："},
    {"Label2", "QLabel", {130, 456, 0, 0}, 12, "白 ："},
    {"Button1", "QPushButton", {8, 8, 75, 25}, 12, "スタート"},
    {"Button2", "QPushButton", {336, 8, 75, 25}, 12, "閉じる"},
    {"Edit1", "wixa::Field", {140, 8, 97, 25}, 17, "緑番 ："},
    {"Edit2", "wixa::Field", {72, 452, 41, 25}, 17, ""},
    {"Edit3", "wixa::Field", {160, 452, 41, 25}, 17, ""},
    {"Edit4", "wixa::Field", {232, 452, 145, 25}, 17, ""},
    {"Button3", "QPushButton", {246, 8, 41, 25}, 12, "戻る"},
};

// What a message box showed before it was answered.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QList<QAbstractButton*>::size_type buttonCount;
    bool hasOk;
    bool okHasIcon;
    bool applicationModal;
    QRect frame;  // where it showed, its frame included
    QFont font;
    int textPixels;  // its text's font's pixel size
    QSize okSize;    // its OK button's, if it has one
};

// Answers every modal message box with OK once the event loop runs with the
// box open, and keeps what each one showed. With `whileOpen`, that runs
// first, with the box open, as a person (or a screen reader) would act
// behind it. A box runs no loop of its own: after an input that may open
// one, a test lets the loop run until it is answered (NoBoxLeftOpen).
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(std::function<void()> whileOpen = {}) : whileOpen_(std::move(whileOpen))
    {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Answer);
        timer_.start();
    }

    std::vector<SeenBox> seen;

private:
    void Answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (whileOpen_)
            whileOpen_();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        int textPixels = 0;
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == box->text())
                textPixels = label->font().pixelSize();
        seen.push_back({box->windowTitle(), box->text(), box->icon(), box->buttons().size(), ok != nullptr,
                        ok && !ok->icon().isNull(), box->windowModality() == Qt::ApplicationModal,
                        box->frameGeometry(), box->font(), textPixels, ok ? ok->size() : QSize()});
        if (ok)
            ok->click();
        else
            box->reject();
    }

    std::function<void()> whileOpen_;
    QTimer timer_;
};

// Lets the event loop run until no modal box is open, as a player answers a
// notice before the next move; false if one stays open. Returns at once
// where none is.
[[nodiscard]] inline bool NoBoxLeftOpen()
{
    return QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; });
}

}  // namespace wixa::test

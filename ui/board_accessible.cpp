/*
 * Presents the board to screen readers as an 8 x 8 table whose cells are named from the game
 * shown, and tells the readers what has changed. InstallBoardAccessibility registers a factory,
 * through which Qt gets a BoardAccessible when a BoardImage's interface is first asked for; that
 * object makes its cells and notifications on demand and deletes them in its destructor. The Note
 * functions bring in events from the board: a repaint or a gained focus is queued until the
 * current handler is done, while a cursor move is told at once. Announce speaks free text. With no
 * assistive technology active, the Note functions and Announce do nothing.
 */
#include "board_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <array>

#include "board_image.h"
#include "cell_from_point.h"
#include "game.h"

namespace wixa {

namespace {

const QString BoardName = QStringLiteral("盤面");
// The board's description for as long as Started() is false.
const QString TitleDescription = QStringLiteral("タイトル画面 WIXAヌポカミ");
const QString CanPlay = QStringLiteral("打てる");

// Cells are numbered row by row: index 19 is column 19 % 8 = 3, row 19 / 8 = 2, the cell named d3.
// child() and indexOfChild() agree only while IndexOf is the exact inverse of this.
CellPos CellOf(int index)
{
    return {index % BoardSize, index / BoardSize};
}

class BoardAccessible;
BoardAccessible* AccessibleOf(BoardImage* board);

// What the board has to say, as a notification that screen readers speak
// when it shows. Lives as long as the board's interface.
class NotificationAccessible : public QAccessibleInterface {
public:
    NotificationAccessible(BoardAccessible* board, std::size_t slot) : board_(board), slot_(slot) {}

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return QRect(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return QAccessible::State(); }

private:
    // A plain pointer is enough here: the destructor of BoardAccessible deletes its notifications,
    // so none outlives the board's interface.
    BoardAccessible* board_;
    std::size_t slot_;
};

// One cell of the board table: its name, its place, and a press action
// that plays there as a click would.
class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
public:
    CellAccessible(BoardImage* board, CellPos cell) : board_(board), cell_(cell) {}

    bool isValid() const override { return !board_.isNull(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Asks Qt for the board's interface instead of keeping a pointer to it. Qt caches one
    // interface per object, so this is the same BoardAccessible that made the cell, which the
    // comparison in indexOfChild() counts on.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(board_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!board_)
            return QRect();
        const QRect cell = CellRect(cell_);  // the grid lines around it too
        return QRect(board_->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.focused = HasFocus();
        return state;
    }

    // The result is a bare void pointer, so each cast must pick the right base first: with several
    // bases their addresses inside the object differ, and returning plain `this` would hand the
    // caller the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return cell_.column; }
    int rowIndex() const override { return cell_.row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // QAccessibleActionInterface
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && board_)
            board_->PressCell(cell_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The keyboard focus belongs to the whole widget, never to a cell. A cell counts as focused
    // when the board has the focus and its cursor stands there, the same rule by which
    // focusChild() picks a cell.
    bool HasFocus() const { return board_ && board_->hasFocus() && board_->Cursor() == cell_; }

    // Turns null when the widget is destroyed, which makes isValid() false and the name empty for
    // a reader that still holds the cell.
    QPointer<BoardImage> board_;
    CellPos cell_;
};

// The board image as a table of 64 cells. Cells are made when first asked
// for and live as long as the board. It remembers the names it has told a
// reader, so that after a change it tells exactly the ones that differ.
class BoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(BoardImage* board) : QAccessibleWidget(board, QAccessible::Table)
    {
        // The names as they stand now count as told, since a reader asks for them itself on
        // meeting the table. ReportChanges() then tells just what differs from this moment on.
        // With no game shown yet the names are empty, so the first game shown changes all 64.
        for (int index = 0; index < CellCount; ++index)
            told_[std::size_t(index)] = NameOf(index);
        toldStarted_ = Started();
    }

    ~BoardAccessible() override
    {
        // The cells have no QObject behind them, so Qt does not drop them along with a widget: a
        // registered interface stays until it is deleted by its id. An id of 0 marks a cell that
        // was never asked for.
        for (const QAccessible::Id id : cells_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        for (const QAccessible::Id id : notifications_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return BoardName;
        // Once a game has started this answers with an empty string itself, without falling
        // through to the description the base class would take from the widget.
        if (t == QAccessible::Description)
            return Started() ? QString() : TitleDescription;
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return CellCount; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= CellCount)
            return nullptr;
        // A reference into the array, so that the id assigned below is kept and the next call
        // finds the same cell. Registering hands the new object to Qt's registry, and the id is
        // then the way to reach and to delete it.
        QAccessible::Id& id = cells_[std::size_t(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new CellAccessible(Board(), CellOf(index)));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The const_cast is there because Qt's tableCellInterface() is not const; nothing is
        // changed through it. A null child or one that is not a table cell leaves before parent()
        // is called, and a cell of another table is refused by its parent.
        const auto* cell = child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
        if (!cell || child->parent() != this)
            return -1;
        return IndexOf({cell->columnIndex(), cell->rowIndex()});
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The cell under a point, as the turn field names it under the mouse.
        const QPoint local = Board()->mapFromGlobal(QPoint(x, y));
        const auto cell = HoverCell(local.x(), local.y());
        return cell ? child(IndexOf(*cell)) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // TellCursorFocused() relies on this null: a queued focus report whose board has lost the
        // focus in the meantime says nothing.
        if (!Board()->hasFocus())
            return nullptr;
        return child(IndexOf(Board()->Cursor()));
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Readers find the table's rows and columns through this cast; other interface types are
        // left to the base class, which supplies the widget's own.
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Qt gives the row first, while OnBoard and CellPos take the column first. A place off the
        // board gives null.
        return OnBoard(column, row) ? child(IndexOf({column, row})) : nullptr;
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    // Column 0 is "a" and column 7 is "h"; with the row counted from 1 below, the headings match
    // what CellCoordinate() puts in the cell names.
    QString columnDescription(int column) const override { return QString(QChar(u'a' + column)); }
    QString rowDescription(int row) const override { return QString::number(row + 1); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return BoardSize; }
    int rowCount() const override { return BoardSize; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The changes of one handler are told together once it has finished.
    void NoteChanged() { Later(&BoardAccessible::reportPending_, &BoardAccessible::ReportChanges); }
    // Qt tells of the board's own focus after its focus-in handler: the
    // cell follows once that is done, once however often the focus came.
    void NoteFocused() { Later(&BoardAccessible::focusPending_, &BoardAccessible::TellCursorFocused); }

    void TellCursorFocused()
    {
        if (QAccessibleInterface* cursor = focusChild()) {
            QAccessibleEvent focus(cursor, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }

    // Before Qt 6.8 there is no announcement: a notification that shows
    // itself carries the text, and screen readers speak a notification as
    // it appears. A reader asks for the text when it gets to the event, by
    // then a move, a pass and the result may all have been sent: each
    // stands in a notification of its own, taken in turn from a few.
    void Notify(const QString& text)
    {
        // Slots are taken in a ring of eight: the ninth text goes to slot 8 % 8 = 0 and replaces
        // the first. Up to eight texts can therefore wait for a slow reader before one is
        // overwritten.
        const std::size_t slot = nextNotification_++ % notifications_.size();
        QAccessible::Id& id = notifications_[slot];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new NotificationAccessible(this, slot));
        // The text must be in its slot before the event goes out, since a reader may ask for it
        // while the event is being delivered.
        notificationTexts_[slot] = text;
        QAccessibleEvent event(QAccessible::accessibleInterface(id), QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }
    QString NotificationText(std::size_t slot) const { return notificationTexts_[slot]; }

private:
    BoardImage* Board() const { return static_cast<BoardImage*>(widget()); }
    const Game* ShownGame() const { return Board()->ShownGame(); }
    // A game may be shown without being under way, so both are asked: a game is set, and it is
    // some side's turn.
    bool Started() const { return ShownGame() && ShownGame()->Turn() != Empty; }
    QString NameOf(int index) const
    {
        return ShownGame() ? CellName(*ShownGame(), CellOf(index)) : QString();
    }

    // Runs `what` once the current handler has finished: once, however
    // often it is asked for before then.
    void Later(bool BoardAccessible::*pending, void (BoardAccessible::*what)())
    {
        // Each kind of report has its own flag, so a waiting focus report does not hold back a
        // change report. If one handler calls NoteChanged() six times, the first call queues
        // ReportChanges() and the other five return here.
        if (this->*pending)
            return;
        this->*pending = true;
        // The board is the context object, so Qt drops the queued call if the board is destroyed
        // first. The lambda captures the board and not `this`, and looks the interface up again
        // when it runs, because the interface may have been deleted by then.
        QMetaObject::invokeMethod(
            Board(), [board = Board(), pending, what] {
                if (auto* accessible = dynamic_cast<BoardAccessible*>(QAccessible::queryAccessibleInterface(board))) {
                    // Cleared before the report runs, so that a change made during the report
                    // queues another instead of being lost.
                    accessible->*pending = false;
                    (accessible->*what)();
                }
            },
            Qt::QueuedConnection);
    }

    void ReportChanges()
    {
        if (Started() != toldStarted_) {
            toldStarted_ = Started();
            QAccessibleEvent description(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&description);
        }
        // All cells are compared, not just those painted: a name also says whether the side to
        // move can play there, so one move can alter names far from its discs.
        for (int index = 0; index < CellCount; ++index) {
            QString name = NameOf(index);
            if (name == told_[std::size_t(index)])
                continue;
            told_[std::size_t(index)] = std::move(name);
            // The event is built from the interface, since a cell has no QObject to name. child()
            // makes the cell here if no reader has asked for it yet.
            QAccessibleEvent event(child(index), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

    // Zero means not made yet, hence the braces. Mutable because child() is const in Qt's
    // interface but fills this in on demand.
    mutable std::array<QAccessible::Id, CellCount> cells_{};
    std::array<QString, CellCount> told_;
    bool toldStarted_ = false;
    bool reportPending_ = false;
    bool focusPending_ = false;
    std::array<QAccessible::Id, 8> notifications_{};
    std::array<QString, 8> notificationTexts_;
    std::size_t nextNotification_ = 0;
};

QString CellAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !board_ || !board_->ShownGame())
        return QString();
    return CellName(*board_->ShownGame(), cell_);
}

// Defined down here, like parent() below, because both need the full BoardAccessible, which is
// just declared where the notification class stands.
QString NotificationAccessible::text(QAccessible::Text t) const
{
    return t == QAccessible::Name ? board_->NotificationText(slot_) : QString();
}

QAccessibleInterface* NotificationAccessible::parent() const
{
    return board_;
}

QAccessibleInterface* BoardFactory(const QString& className, QObject* object)
{
    // Qt asks with the object's own class name first and then with each base class's. Answering to
    // BoardImage's name alone leaves other widgets to Qt's own factories, and it is what makes the
    // static_cast valid.
    if (className == QLatin1String(BoardImage::staticMetaObject.className()) && object && object->isWidgetType())
        return new BoardAccessible(static_cast<BoardImage*>(object));
    return nullptr;
}

// The board's interface, made when first asked for; nothing unless an
// assistive technology is active.
BoardAccessible* AccessibleOf(BoardImage* board)
{
    // Asking Qt for the interface would create it, with 64 names worked out, so the test for an
    // active technology comes first. If a reader starts in the middle of a game, the interface is
    // made then and begins from the names of that moment.
    if (!board || !QAccessible::isActive())
        return nullptr;
    return dynamic_cast<BoardAccessible*>(QAccessible::queryAccessibleInterface(board));
}

}  // namespace

// Must run before anything asks for the board's interface: Qt keeps the first interface it makes
// for an object, and without this factory that would be the plain one for a widget.
void InstallBoardAccessibility()
{
    QAccessible::installFactory(BoardFactory);
}

QString CellCoordinate(CellPos cell)
{
    return QChar(u'a' + cell.column) + QString::number(cell.row + 1);
}

QString CellName(const Game& game, CellPos cell)
{
    static const std::array<QString, 3> Contents{QStringLiteral("緑"), QStringLiteral("空き"), QStringLiteral("白")};
    // The board is indexed by column first, then row.
    const int content = game.Board()[cell.column][cell.row];
    // Contents follows the order of the cell values upwards from Green, so subtracting Green gives
    // the index, with Green itself at 0. An empty d3 where the side to move can play becomes "d3
    // 空き 打てる".
    QString name = CellCoordinate(cell) + QLatin1Char(' ') + Contents[std::size_t(content - Green)];
    if (game.Turn() != Empty && TotalFlips(game.Board(), game.Turn(), cell.column, cell.row) > 0)
        name += QLatin1Char(' ') + CanPlay;
    return name;
}

void NoteBoardChanged(BoardImage* board)
{
    if (BoardAccessible* accessible = AccessibleOf(board))
        accessible->NoteChanged();
}

// Call it after Cursor() has changed, since the cell told is read from there. Nothing is queued,
// so each step of the cursor is told in its turn. The board must not be null, as its focus is
// asked for first.
void NoteCursorMoved(BoardImage* board)
{
    if (!board->hasFocus())
        return;
    if (BoardAccessible* accessible = AccessibleOf(board))
        accessible->TellCursorFocused();
}

void NoteBoardFocused(BoardImage* board)
{
    if (BoardAccessible* accessible = AccessibleOf(board))
        accessible->NoteFocused();
}

void Announce(BoardImage* board, const QString& text)
{
    // An empty text would raise an event with nothing to speak, and in builds before Qt 6.8 would
    // also use up one of the eight slots.
    if (!QAccessible::isActive() || text.isEmpty())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(board, text);
    QAccessible::updateAccessibility(&event);
#else
    if (BoardAccessible* accessible = AccessibleOf(board))
        accessible->Notify(text);
#endif
}

}  // namespace wixa

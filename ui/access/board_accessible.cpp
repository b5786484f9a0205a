#include "access/board_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>

#include <array>
#include <utility>

#include "access/cell_names.h"
#include "board/board_geometry.h"
#include "board/board_image.h"
#include "game.h"
#include "texts/texts.h"

namespace wixa {

namespace {

CellPos CellOf(int index)
{
    return {index % BoardSize, index / BoardSize};
}

class BoardAccessible;
BoardAccessible* AccessibleOf(BoardImage* board);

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
        // The grid lines around it too, where the board shows it at its scale.
        const QRect cell = board_->ShownRect(CellRect(cell_));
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
            board_->ActivateCell(cell_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool HasFocus() const { return board_ && board_->hasFocus() && board_->Cursor() == cell_; }

    QPointer<BoardImage> board_;
    CellPos cell_;
};

// The board image as a table of 64 cells. Cells are made when first asked
// for and live as long as the board. It remembers the names it has told a
// reader, so that after a change it tells exactly the ones that differ.
// It follows the board through the board's signals (FollowBoard).
class BoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(BoardImage* board) : QAccessibleWidget(board, QAccessible::Table)
    {
        for (int index = 0; index < CellCount; ++index)
            told_[std::size_t(index)] = NameOf(index);
        toldStarted_ = Started();
    }

    ~BoardAccessible() override
    {
        for (const QAccessible::Id id : cells_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return texts::BoardName;
        if (t == QAccessible::Description)
            return Started() ? QString() : texts::TitleDescription;
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return CellCount; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= CellCount)
            return nullptr;
        QAccessible::Id& id = cells_[std::size_t(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new CellAccessible(Board(), CellOf(index)));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* cell = child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
        if (!cell || child->parent() != this)
            return -1;
        return IndexOf({cell->columnIndex(), cell->rowIndex()});
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The cell under a point, as the turn field names it under the mouse.
        const auto cell = Board()->CellAt(Board()->mapFromGlobal(QPointF(x, y)), BoardImage::Aim::Hover);
        return cell ? child(IndexOf(*cell)) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        if (!Board()->hasFocus())
            return nullptr;
        return child(IndexOf(Board()->Cursor()));
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        return OnBoard(column, row) ? child(IndexOf({column, row})) : nullptr;
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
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

    // The changes of one handler are told together once it has finished:
    // once, however often they were asked for before then.
    void NoteChanged() { Once(reportPending_, [this] { ReportChanges(); }); }
    // Qt tells of the board's own focus after its focus-in handler: the
    // cell follows once that is done, once however often the focus came.
    void NoteFocused() { Once(focusPending_, [this] { TellCursorFocused(); }); }

    void TellCursorFocused()
    {
        if (QAccessibleInterface* cursor = focusChild()) {
            QAccessibleEvent focus(cursor, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }

private:
    BoardImage* Board() const { return static_cast<BoardImage*>(widget()); }
    // Runs `then` when the event loop is next free, once however often it
    // is asked for before. The interface lives as long as the board, and a
    // timer of the board's dies with it.
    template <typename Then>
    void Once(bool& pending, Then then)
    {
        if (std::exchange(pending, true))
            return;
        QTimer::singleShot(0, Board(), [&pending, then] {
            pending = false;
            then();
        });
    }
    const Game* ShownGame() const { return Board()->ShownGame(); }
    bool Started() const { return ShownGame() && ShownGame()->Turn() != Empty; }
    QString NameOf(int index) const
    {
        return ShownGame() ? CellName(*ShownGame(), CellOf(index)) : QString();
    }

    void ReportChanges()
    {
        if (Started() != toldStarted_) {
            toldStarted_ = Started();
            QAccessibleEvent description(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&description);
        }
        for (int index = 0; index < CellCount; ++index) {
            QString name = NameOf(index);
            if (name == told_[std::size_t(index)])
                continue;
            told_[std::size_t(index)] = std::move(name);
            QAccessibleEvent event(child(index), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

    mutable std::array<QAccessible::Id, CellCount> cells_{};
    std::array<QString, CellCount> told_;
    bool toldStarted_ = false;
    bool reportPending_ = false;
    bool focusPending_ = false;
};

QString CellAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !board_ || !board_->ShownGame())
        return QString();
    return CellName(*board_->ShownGame(), cell_);
}

QAccessibleInterface* BoardFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(BoardImage::staticMetaObject.className()) && object && object->isWidgetType())
        return new BoardAccessible(static_cast<BoardImage*>(object));
    return nullptr;
}

// The board's interface, made when first asked for; nothing unless an
// assistive technology is active.
BoardAccessible* AccessibleOf(BoardImage* board)
{
    if (!board || !QAccessible::isActive())
        return nullptr;
    return dynamic_cast<BoardAccessible*>(QAccessible::queryAccessibleInterface(board));
}

}  // namespace

void InstallBoardAccessibility()
{
    QAccessible::installFactory(BoardFactory);
}

void FollowBoard(BoardImage* board)
{
    QObject::connect(board, &BoardImage::changed, board, [board] {
        if (BoardAccessible* accessible = AccessibleOf(board))
            accessible->NoteChanged();
    });
    QObject::connect(board, &BoardImage::cursorMoved, board, [board] {
        if (!board->hasFocus())
            return;
        if (BoardAccessible* accessible = AccessibleOf(board))
            accessible->TellCursorFocused();
    });
    QObject::connect(board, &BoardImage::focusEntered, board, [board] {
        if (BoardAccessible* accessible = AccessibleOf(board))
            accessible->NoteFocused();
    });
}

}  // namespace wixa

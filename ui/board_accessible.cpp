#include "board_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QSet>

#include <array>

#include "board_image.h"
#include "cell_from_point.h"
#include "game.h"

namespace wixa {

namespace {

const QString TitleName = QStringLiteral("タイトル画面 WIXAヌポカミ");
const QString BoardName = QStringLiteral("盤面");
const QString CanPlay = QStringLiteral("打てる");

constexpr int LineWidth = 3;  // a cell's rectangle takes in the grid lines around it

// The boards whose interface a screen reader has asked for. Only they send
// changes: until a reader asks, nothing is built for one.
QSet<const BoardImage*>& ReadBoards()
{
    static QSet<const BoardImage*> boards;
    return boards;
}

bool GameStarted(const BoardImage* board)
{
    return board && board->ShownGame() && board->ShownGame()->Turn() != Empty;
}

CellPos CellOf(int index)
{
    return {index % BoardSize, index / BoardSize};
}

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

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !GameStarted(board_))
            return QString();
        return CellName(*board_->ShownGame(), cell_);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!board_)
            return QRect();
        const QPoint corner = board_->mapToGlobal(QPoint(CellPitch * cell_.column, CellPitch * cell_.row));
        return QRect(corner, QSize(CellPitch + LineWidth, CellPitch + LineWidth));
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.focused = board_ && board_->hasFocus() && board_->Cursor() == cell_;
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
            board_->PressCell(cell_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<BoardImage> board_;
    CellPos cell_;
};

// The board image as a table of 64 cells once a game is set up; before
// that, the title picture with one name. Cells are made when first asked
// for and live as long as the board.
class BoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(BoardImage* board) : QAccessibleWidget(board, QAccessible::Table), board_(board)
    {
        ReadBoards().insert(board_);
    }

    // Runs while the board is being destroyed, when it is no BoardImage any
    // more: only its address is used here.
    ~BoardAccessible() override
    {
        ReadBoards().remove(board_);
        for (const QAccessible::Id id : cells_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    QAccessible::Role role() const override { return Started() ? QAccessible::Table : QAccessible::Graphic; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return Started() ? BoardName : TitleName;
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return Started() ? CellCount : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (!Started() || index < 0 || index >= CellCount)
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
        const QPoint local = Board()->mapFromGlobal(QPoint(x, y));
        const auto cell = HoverCell(local.x(), local.y());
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
        if (type == QAccessible::TableInterface && Started())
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

private:
    BoardImage* Board() const { return static_cast<BoardImage*>(widget()); }
    bool Started() const { return GameStarted(Board()); }

    const BoardImage* board_;
    mutable std::array<QAccessible::Id, CellCount> cells_{};
};

QAccessibleInterface* BoardFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(BoardImage::staticMetaObject.className()) && object && object->isWidgetType())
        return new BoardAccessible(static_cast<BoardImage*>(object));
    return nullptr;
}

// The board's interface, or nothing while no screen reader has asked for it.
QAccessibleInterface* ListenedBoard(BoardImage* board)
{
    return BoardIsRead(board) ? QAccessible::queryAccessibleInterface(board) : nullptr;
}

}  // namespace

bool BoardIsRead(const BoardImage* board)
{
    return ReadBoards().contains(board);
}

void InstallBoardAccessibility()
{
    QAccessible::installFactory(BoardFactory);
}

QString CellName(const Game& game, CellPos cell)
{
    static const std::array<QString, 3> Contents{QStringLiteral("緑"), QStringLiteral("空き"), QStringLiteral("白")};
    const int content = game.Board()[cell.column][cell.row];
    QString name = QStringLiteral("%1%2 %3")
                       .arg(QChar(u'a' + cell.column))
                       .arg(cell.row + 1)
                       .arg(Contents[std::size_t(content - Green)]);
    if (game.Turn() != Empty && TotalFlips(game.Board(), game.Turn(), cell.column, cell.row) > 0)
        name += QLatin1Char(' ') + CanPlay;
    return name;
}

void NotifyBoardChanged(BoardImage* board, bool wholeBoard, std::uint64_t cells)
{
    QAccessibleInterface* table = ListenedBoard(board);
    if (!table)
        return;
    if (wholeBoard) {
        // The first game also turns the title picture into the table.
        QAccessibleTableModelChangeEvent reset(table, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
        QAccessibleEvent name(table, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        return;
    }
    for (int index = 0; index < CellCount; ++index) {
        if (!(cells & CellBit(CellOf(index))))
            continue;
        if (QAccessibleInterface* changed = table->child(index)) {
            QAccessibleEvent event(changed, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void NotifyCursorMoved(BoardImage* board)
{
    if (!board->hasFocus())
        return;
    if (QAccessibleInterface* table = ListenedBoard(board)) {
        if (QAccessibleInterface* cursor = table->focusChild()) {
            QAccessibleEvent focus(cursor, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

}  // namespace wixa

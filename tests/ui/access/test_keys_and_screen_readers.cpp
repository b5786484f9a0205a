// Playing without the mouse: the board cursor and its keys, the standard
// keys, where the focus goes, and the board and fields as a screen reader
// reads them through Qt's accessibility interfaces. On Qt's offscreen
// platform.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "access/board_accessible.h"
#include "app/application.h"
#include "board/board_image.h"
#include "form_driver.h"
#include "games.h"
#include "texts/texts.h"
#include "window/main_form.h"

namespace wixa::test::keys_and_screen_readers {

namespace {

// Every event sent to screen readers, kept for the tests to look at, and
// what was given them to speak: an announcement (Qt 6.8 and later) or a
// notification that shows itself.
std::vector<std::pair<QAccessible::Event, QString>> Heard;
QStringList Spoken;

void Listen(QAccessibleEvent* event)
{
    QAccessibleInterface* iface = event->accessibleInterface();
    Heard.emplace_back(event->type(), iface ? iface->text(QAccessible::Name) : QString());
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        Spoken << static_cast<QAccessibleAnnouncementEvent*>(event)->message();
#endif
    if (event->type() == QAccessible::ObjectShow && iface && iface->role() == QAccessible::Notification)
        Spoken << iface->text(QAccessible::Name);
}

int TimesHeard(QAccessible::Event type, const QString& name)
{
    int times = 0;
    for (const auto& [heardType, heardName] : Heard)
        times += heardType == type && heardName == name;
    return times;
}

bool WasHeard(QAccessible::Event type, const QString& name)
{
    return TimesHeard(type, name) > 0;
}


}  // namespace

class KeyboardAccessTest : public FormTest {
    Q_OBJECT

private:
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, key, modifiers);
    }
    void Keys(std::initializer_list<Qt::Key> keys)
    {
        for (const Qt::Key key : keys)
            Key(Board(), key);
    }
    void StartWithKeys() { Key(form.get(), Qt::Key_N, Qt::ControlModifier); }
    QAccessibleInterface* BoardReader() { return QAccessible::queryAccessibleInterface(Board()); }
    QString CellRead(int column, int row) { return test::CellRead(Board(), {column, row}); }

private slots:
    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QAccessible::installUpdateHandler(Listen);
        Heard.clear();
        Spoken.clear();
    }
    void cleanup()
    {
        QAccessible::installUpdateHandler(nullptr);
        form.reset();
    }

    // As the classic form does, the window opens with スタート focused, and
    // Space there starts a game.
    void theWindowOpensWithStartFocused()
    {
        QCOMPARE(QApplication::focusWidget(), Control<QPushButton>("Button1"));
        Key(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(BoardRead(Board())[3][3], Green);
        QCOMPARE(BoardRead(Board())[4][3], White);
        QCOMPARE(TurnShown(), Green);
    }

    void theBoardIsLastInTheTabOrderAndAClickLeavesTheFocus()
    {
        QCOMPARE(Board()->focusPolicy(), Qt::TabFocus);
        StartWithKeys();
        Click(Board(), CellPoint(2, 4));  // 戻る is enabled: the whole chain takes the focus
        QStringList order;
        QWidget* at = Control<QPushButton>("Button1");
        at->setFocus();
        for (int i = 0; i < 9; ++i) {
            order << QApplication::focusWidget()->objectName();
            Key(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, (QStringList{"Button1", "Button2", "Edit1", "Edit2", "Edit3", "Edit4", "Button3", "Image1",
                                     "Button1"}));
        QPushButton* start = Control<QPushButton>("Button1");
        start->setFocus();
        Click(Board(), CellPoint(0, 0));
        QVERIFY(start->hasFocus());
    }

    void cursorKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::newRow("starts top-left") << QList<int>{} << 0 << 0;
        QTest::newRow("right and down") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << 2 << 1;
        QTest::newRow("stops at the left and top") << QList<int>{Qt::Key_Left, Qt::Key_Up} << 0 << 0;
        QTest::newRow("End, then stops at the right")
            << QList<int>{Qt::Key_Down, Qt::Key_End, Qt::Key_Right} << 7 << 1;
        QTest::newRow("Home") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Home} << 0 << 1;
        QList<int> toBottom(9, Qt::Key_Down);
        QTest::newRow("stops at the bottom") << toBottom << 0 << 7;
        QTest::newRow("up again") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 0 << 1;
    }

    void cursorKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, column);
        QFETCH(int, row);
        Board()->setFocus();
        for (const int key : keys)
            Key(Board(), Qt::Key(key));
        QCOMPARE(Board()->Cursor(), (CellPos{column, row}));
    }

    // Enter and Space play as a left press on the cursor's cell: the same
    // move, texts and Undo; the turn field follows the cursor like a hover.
    void enterAndSpacePlayAtTheCursor()
    {
        StartWithKeys();
        QVERIFY(Board()->hasFocus());
        QCOMPARE(Text("Edit1"), texts::TurnFieldAtStart);
        Keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down,
              Qt::Key_Down, Qt::Key_Down});
        QCOMPARE(Text("Edit1"), texts::GreenToMove + "1");
        Key(Board(), Qt::Key_Return);
        QCOMPARE(BoardRead(Board())[5][3], Green);
        QCOMPARE(BoardRead(Board())[4][3], Green);
        QCOMPARE(Text("Edit2"), QStringLiteral("4"));
        QCOMPARE(Text("Edit3"), QStringLiteral("1"));
        Key(Board(), Qt::Key_Up);
        QCOMPARE(Text("Edit1"), texts::WhiteToMove + "1");
        Key(Board(), Qt::Key_Space);
        QCOMPARE(BoardRead(Board())[5][2], White);
        QVERIFY(Control<QPushButton>("Button3")->isEnabled());
        // On a filled cell the keys, like a click, change nothing.
        const BoardCells before = BoardRead(Board());
        Key(Board(), Qt::Key_Enter);
        QCOMPARE(BoardRead(Board()), before);
        QCOMPARE(Board()->Cursor(), (CellPos{5, 2}));
    }

    void theCursorKeepsItsPlaceAcrossMovesAndUndo()
    {
        StartWithKeys();
        Keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down});
        Key(Board(), Qt::Key_Right);
        Key(Board(), Qt::Key_Return);  // e3
        QCOMPARE(BoardRead(Board())[4][2], Green);
        Key(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(BoardRead(Board())[4][2], Empty);
        QCOMPARE(Board()->Cursor(), (CellPos{4, 2}));
    }

    void undoNewAndQuitByThePlatformsKeys()
    {
        // Undo does nothing while 戻る is disabled.
        StartWithKeys();
        const BoardCells start = BoardRead(Board());
        Key(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(BoardRead(Board()), start);
        Click(Board(), CellPoint(2, 4));
        QVERIFY(Control<QPushButton>("Button3")->isEnabled());
        Key(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(BoardRead(Board()), start);
        QVERIFY(!Control<QPushButton>("Button3")->isEnabled());
        // New throws a game in progress away, as スタート does.
        Click(Board(), CellPoint(2, 4));
        Key(form.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(BoardRead(Board()), start);
        QVERIFY(Board()->hasFocus());
        Key(form.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!form->isVisible());
    }

    // 戻る disables itself when it has the focus: the board takes the focus,
    // so the next Space neither starts a game nor quits.
    void theFocusGoesToTheBoardWhenUndoDisablesItself()
    {
        StartWithKeys();
        Click(Board(), CellPoint(2, 4));
        QPushButton* undo = Control<QPushButton>("Button3");
        undo->setFocus();
        Key(undo, Qt::Key_Space);
        QVERIFY(!undo->isEnabled());
        QVERIFY(Board()->hasFocus());
        QCOMPARE(Board()->Cursor(), (CellPos{0, 0}));
        const BoardCells afterUndo = BoardRead(Board());
        Key(QApplication::focusWidget(), Qt::Key_Space);
        Key(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(BoardRead(Board()), afterUndo);
        QVERIFY(form->isVisible());
        QCOMPARE(Text("Edit1"), QString());
    }

    void buttonsKeepTheirKeys()
    {
        QPushButton* start = Control<QPushButton>("Button1");
        start->setFocus();
        Key(start, Qt::Key_Right);
        QVERIFY(Control<QPushButton>("Button2")->hasFocus());
        Key(Control<QPushButton>("Button2"), Qt::Key_Space);
        QVERIFY(!form->isVisible());
    }

    // The cursor is drawn over the copy on the screen, never into the picture.
    void theCursorNeverTouchesThePicture()
    {
        StartWithKeys();
        Board()->clearFocus();
        const QImage picture = PictureShown(Board());
        Board()->setFocus();
        Keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down});  // d4, green
        const QImage focused = PictureShown(Board());
        QVERIFY(focused != picture);
        // The frame lies just inside the cell's grid lines, on blue beside the disc.
        const QRgb yellow = qRgb(255, 255, 0);
        for (const QPoint p : {QPoint(153, 153), QPoint(155, 175), QPoint(199, 175), QPoint(175, 197), QPoint(154, 190)})
            QCOMPARE(focused.pixel(p), yellow);
        QCOMPARE(focused.pixel(175, 175), clLime);
        // Everything outside the cursor's cell is the picture.
        const QRect cell(150, 150, 50, 50);
        for (int y = 0; y < picture.height(); y += 7)
            for (int x = 0; x < picture.width(); x += 7)
                if (!cell.contains(x, y))
                    QCOMPARE(focused.pixel(x, y), picture.pixel(x, y));
        // Once the board lets the focus go, the picture shows as it was.
        Board()->clearFocus();
        QCOMPARE(PictureShown(Board()), picture);
    }

    // A table from the start, so a reader that cached its role never needs
    // telling of a new one: the title is its description until the first game.
    void theBoardIsATableFromTheStart()
    {
        QAccessibleInterface* board = BoardReader();
        QVERIFY(board);
        QCOMPARE(board->role(), QAccessible::Table);
        QCOMPARE(board->text(QAccessible::Name), QStringLiteral("盤面"));
        QCOMPARE(board->text(QAccessible::Description), QStringLiteral("タイトル画面 WIXAヌポカミ"));
        QCOMPARE(board->childCount(), 64);
        QCOMPARE(CellRead(3, 3), QStringLiteral("d4 空き"));
        QCOMPARE(CellRead(5, 3), QStringLiteral("f4 空き"));
        StartWithKeys();
        QCoreApplication::processEvents();
        QCOMPARE(board->role(), QAccessible::Table);
        QCOMPARE(board->text(QAccessible::Description), QString());
        QCOMPARE(TimesHeard(QAccessible::DescriptionChanged, QStringLiteral("盤面")), 1);
    }

    void theBoardReadsAsATableOfCells()
    {
        StartWithKeys();
        QAccessibleInterface* board = BoardReader();
        QCOMPARE(board->role(), QAccessible::Table);
        QCOMPARE(board->childCount(), 64);
        QAccessibleTableInterface* table = board->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 8);
        QCOMPARE(table->columnCount(), 8);
        QCOMPARE(CellRead(3, 3), QStringLiteral("d4 緑"));
        QCOMPARE(CellRead(4, 3), QStringLiteral("e4 白"));
        QCOMPARE(CellRead(3, 4), QStringLiteral("d5 白"));
        QCOMPARE(CellRead(4, 4), QStringLiteral("e5 緑"));
        QCOMPARE(CellRead(0, 0), QStringLiteral("a1 空き"));
        QCOMPARE(CellRead(7, 7), QStringLiteral("h8 空き"));
        QCOMPARE(CellRead(5, 3), QStringLiteral("f4 空き 打てる"));
        QCOMPARE(CellRead(4, 2), QStringLiteral("e3 空き 打てる"));
        QCOMPARE(CellRead(5, 4), QStringLiteral("f5 空き"));
        QAccessibleInterface* cell = table->cellAt(2, 3);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->tableCellInterface()->rowIndex(), 2);
        QCOMPARE(cell->tableCellInterface()->columnIndex(), 3);
        QCOMPARE(cell->parent(), board);
        QCOMPARE(board->indexOfChild(cell), 2 * 8 + 3);
        QCOMPARE(board->child(2 * 8 + 3), cell);
        QCOMPARE(board->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    }

    // A cell's one action plays there as a click would. Once the move is
    // done, every cell whose name changed is told exactly once: the discs
    // placed and turned, and the cells that became or stopped being legal.
    void aCellsActionPlaysThereAndChangedNamesAreToldOnce()
    {
        StartWithKeys();
        QCoreApplication::processEvents();
        const QStringList before = CellNames(Board());
        QAccessibleInterface* f4 = BoardReader()->tableInterface()->cellAt(3, 5);
        QAccessibleActionInterface* action = f4->actionInterface();
        QVERIFY(action);
        QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        Heard.clear();
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(BoardRead(Board())[5][3], Green);
        QCOMPARE(Text("Edit2"), QStringLiteral("4"));
        QVERIFY(!WasHeard(QAccessible::NameChanged, QStringLiteral("f4 緑")));  // not mid-move
        QCoreApplication::processEvents();
        const QStringList after = CellNames(Board());
        QStringList changed;
        for (int i = 0; i < CellCount; ++i)
            if (before[i] != after[i])
                changed << after[i];
        // The move changes discs and legal cells on both sides of it.
        QVERIFY(changed.contains(QStringLiteral("f4 緑")));
        QVERIFY(changed.contains(QStringLiteral("e4 緑")));
        QVERIFY(changed.contains(QStringLiteral("e3 空き")));        // no longer green's move
        QVERIFY(changed.contains(QStringLiteral("f5 空き 打てる")));  // white's move now
        QStringList told;
        for (const auto& [type, name] : Heard)
            if (type == QAccessible::NameChanged)
                told << name;
        std::sort(changed.begin(), changed.end());
        std::sort(told.begin(), told.end());
        QCOMPARE(told, changed);
    }

    // The pass's answer moves the turn on without painting a disc: the
    // cells the side now to move may play are told, as after any move.
    void afterAPassTheCellsOfTheSideToMoveAreTold()
    {
        StartWithKeys();
        for (const CellPos& move : games::GreenPasses)
            Click(Board(), CellPoint(move.column, move.row));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCoreApplication::processEvents();
        QCOMPARE(CellRead(5, 2), QStringLiteral("f3 空き"));  // green, who must pass, has no move
        Heard.clear();
        box->button(QMessageBox::Ok)->click();
        QCoreApplication::processEvents();
        QCOMPARE(TurnShown(), White);
        for (const auto& [column, row, name] : {std::tuple{5, 2, "f3 空き 打てる"}, std::tuple{2, 3, "c4 空き 打てる"}}) {
            QCOMPARE(CellRead(column, row), QString::fromUtf8(name));
            QCOMPARE(TimesHeard(QAccessible::NameChanged, QString::fromUtf8(name)), 1);
        }
    }

    void theCursorIsTheFocusedCell()
    {
        QVERIFY(BoardReader());
        StartWithKeys();
        Heard.clear();
        Keys({Qt::Key_Right, Qt::Key_Down});
        QAccessibleInterface* focused = BoardReader()->focusChild();
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), QStringLiteral("b2 空き"));
        QVERIFY(focused->state().focused);
        QVERIFY(!BoardReader()->tableInterface()->cellAt(0, 0)->state().focused);
        QVERIFY(WasHeard(QAccessible::Focus, QStringLiteral("b2 空き")));
        Board()->clearFocus();
        QVERIFY(!BoardReader()->focusChild());
        // Taking the focus again, the board is told first and its cursor
        // cell after it, so a reader ends on the cell.
        Heard.clear();
        Board()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QStringList focusOrder;
        for (const auto& [type, name] : Heard)
            if (type == QAccessible::Focus)
                focusOrder << name;
        QCOMPARE(focusOrder, (QStringList{"盤面", "b2 空き"}));
    }

    void theFieldsHaveNames()
    {
        const auto name = [this](const char* edit) {
            return QAccessible::queryAccessibleInterface(Control<QLineEdit>(edit))->text(QAccessible::Name);
        };
        QCOMPARE(name("Edit2"), texts::GreenLabel);
        QCOMPARE(name("Edit3"), texts::WhiteLabel);
        QCOMPARE(name("Edit1"), QStringLiteral("手番"));
        QCOMPARE(name("Edit4"), QStringLiteral("結果"));
        // The labels look as they did: no mnemonic came with the buddies.
        QCOMPARE(Control<QLabel>("Label1")->text(), texts::GreenLabel);
    }

    // Each move, the pass and the result are spoken once, as they happen,
    // and a press that plays nothing says so. What one press has to say is
    // one utterance, told before any pass notice opens.
    void movesPassesAndTheResultAreSpokenOnce()
    {
        QStringList spokenAtNotice;
        BoxAnswerer answerer([&] { spokenAtNotice = Spoken; });
        StartWithKeys();
        Board()->setFocus();
        Click(Board(), CellPoint(0, 0));
        QCOMPARE(Spoken, QStringList{"そこには打てません。"});
        Spoken.clear();
        for (std::size_t move = 0; move + 1 < games::WhiteWipedOut.size(); ++move)
            Click(Board(), CellPoint(games::WhiteWipedOut[move].column, games::WhiteWipedOut[move].row));
        QCOMPARE(Spoken.size(), 8);
        QCOMPARE(Spoken.front(), QStringLiteral("緑 c5、1枚返して、緑 4、白 1。白番です。"));
        QCOMPARE(Spoken.back(), QStringLiteral("白 b4、1枚返して、緑 7、白 5。緑番です。"));
        Spoken.clear();
        const CellPos last = games::WhiteWipedOut.back();  // wipes white out: the result, and nobody moves
        Click(Board(), CellPoint(last.column, last.row));
        QVERIFY(NoBoxLeftOpen());
        QCOMPARE(Text("Edit4"), texts::GreenWins);
        const QStringList wipeOut{"緑 b7、5枚返して、緑 13、白 0。" + texts::SpokenNeitherMoves + texts::GreenWins};
        QCOMPARE(spokenAtNotice, wipeOut);
        QCOMPARE(Spoken, wipeOut);
        // The field shows the result and carries nothing else for readers.
        QCOMPARE(QAccessible::queryAccessibleInterface(Control<QLineEdit>("Edit4"))->text(QAccessible::Description),
                 QString());
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // An announcement comes from what the reader is on: Orca drops one that
    // follows another within a tenth of a second unless its source has the
    // focus, as a quick second press on a taken cell would.
    void announcementsComeFromWhatHasTheFocus()
    {
        StartWithKeys();
        Board()->setFocus();
        Key(Board(), Qt::Key_Return);  // on a1, where nobody can move
        Key(Board(), Qt::Key_Return);
        QCOMPARE(TimesHeard(QAccessible::Announcement, CellRead(0, 0)), 2);
        Control<QPushButton>("Button1")->setFocus();
        Click(Board(), CellPoint(0, 0));
        QVERIFY(WasHeard(QAccessible::Announcement, texts::Start));
    }
#endif

    // While the pass notice is open, the move that opened it waits, and no
    // route reaches the game: not a screen reader's press on a button or a
    // cell, not a shortcut, not a click sent straight to a control. Its
    // answer then finishes the move.
    void nothingReachesTheGameWhileTheNoticeIsOpen()
    {
        StartWithKeys();
        for (std::size_t move = 0; move + 1 < games::GreenPasses.size(); ++move)
            Click(Board(), CellPoint(games::GreenPasses[move].column, games::GreenPasses[move].row));
        const BoardCells beforeTheLastMove = BoardRead(Board());
        Click(Board(), CellPoint(0, 5));  // green has no move: the notice
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box && box->isVisible());
        const QStringList during = SeenByAPlayer(form.get());
        // A screen reader's press of a button animates the click: the
        // button's own timer clicks it, awaited by its signal.
        std::vector<std::unique_ptr<QSignalSpy>> clicks;
        for (const char* button : {"Button1", "Button3", "Button2"}) {
            auto* control = Control<QPushButton>(button);
            clicks.push_back(std::make_unique<QSignalSpy>(control, &QAbstractButton::clicked));
            QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        }
        BoardReader()->tableInterface()->cellAt(3, 5)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        for (const auto& spy : clicks)
            QTRY_COMPARE(spy->count(), 1);
        // The press of a cell is posted: a call posted after it runs after it.
        bool reached = false;
        QMetaObject::invokeMethod(this, [&reached] { reached = true; }, Qt::QueuedConnection);
        QVERIFY(QTest::qWaitFor([&reached] { return reached; }));
        QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>("Button3"), Qt::LeftButton);
        Click(Board(), CellPoint(1, 1));
        for (const Qt::Key key : {Qt::Key_N, Qt::Key_Z, Qt::Key_Q})
            QTest::keyClick(form.get(), key, Qt::ControlModifier);
        QCOMPARE(QApplication::activeModalWidget(), box);
        QVERIFY(form->isVisible());
        QCOMPARE(SeenByAPlayer(form.get()), during);
        box->button(QMessageBox::Ok)->click();
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(TurnShown(), White);  // the pass went on as it should
        QVERIFY(Control<QPushButton>("Button3")->isEnabled());
        // Undo still takes back the move that forced the pass: nothing
        // behind the notice touched what Undo keeps.
        QTest::mouseClick(Control<QPushButton>("Button3"), Qt::LeftButton);
        QCOMPARE(BoardRead(Board()), beforeTheLastMove);
    }
};

int Run(int& argc, char** argv)
{
    Application app(argc, argv);
    KeyboardAccessTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::keys_and_screen_readers

#include "test_keys_and_screen_readers.moc"

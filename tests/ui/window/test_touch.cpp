// The main form played by touch: fingers on a touch screen, sent through
// Qt's window-system input as a platform delivers them (X11's and
// Wayland's touch both come this way), on Qt's offscreen platform.
#include <QLineEdit>
#include <QMessageBox>
#include <QPointingDevice>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/application.h"
#include "form_driver.h"
#include "games.h"
#include "texts/texts.h"
#include "window/main_form.h"

namespace wixa::test::touch {

namespace {

constexpr QRgb Lime = qRgb(0, 255, 0);
constexpr QRgb Blue = qRgb(0, 0, 255);

QString TurnText(int side, int count)
{
    return (side == Green ? texts::GreenToMove : texts::WhiteToMove) + QString::number(count);
}

// Taps the OK of every message box that opens, as a finger would, once
// the event loop runs with it open.
class TapAnswerer : public QObject {
public:
    explicit TapAnswerer(QPointingDevice* screen) : screen_(screen)
    {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            ++tapped;
            const QPoint middle = ok->rect().center();
            QTest::touchEvent(ok, screen_).press(0, middle);
            QTest::touchEvent(ok, screen_).release(0, middle);
        });
        timer_.start();
    }

    int tapped = 0;

private:
    QPointingDevice* screen_;
    QTimer timer_;
};

}  // namespace

class TouchTest : public FormTest {
    Q_OBJECT

private:
    // One touch screen for every test, deleted with them, as Qt asks.
    std::unique_ptr<QPointingDevice> device_{QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen)};
    QPointingDevice* screen_ = device_.get();

    // One finger, id 0 unless told, down, along and up on the board.
    void Down(QPoint position, int finger = 0) { QTest::touchEvent(Board(), screen_).press(finger, position); }
    void Slide(QPoint position, int finger = 0) { QTest::touchEvent(Board(), screen_).move(finger, position); }
    void Lift(QPoint position, int finger = 0) { QTest::touchEvent(Board(), screen_).release(finger, position); }
    void Tap(CellPos cell)
    {
        Down(CellPoint(cell.column, cell.row));
        Lift(CellPoint(cell.column, cell.row));
    }
    void TapButton(const char* name)
    {
        auto* button = Control<QPushButton>(name);
        QTest::touchEvent(button, screen_).press(0, button->rect().center());
        QTest::touchEvent(button, screen_).release(0, button->rect().center());
    }
    QRgb CellCentre(int column, int row) { return PictureShown(Board()).pixel(CellPoint(column, row)); }

private slots:
    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TapButton("Button1");  // スタート answers a tap
        QCOMPARE(CellCentre(3, 3), Lime);
    }
    void cleanup() { form.reset(); }

    void aFingerShowsTheCountUnderItAndPlaysWhereItLifts();
    void aFingerThatSlidesOffALegalCellPlaysNothing_data();
    void aFingerThatSlidesOffALegalCellPlaysNothing();
    void aSecondFingerPlaysNothing();
    void aDoubleTapIsTwoTaps();
    void aGameByTouchAloneNeverNamesTheSideThatJustMoved();
};

void TouchTest::aFingerShowsTheCountUnderItAndPlaysWhereItLifts()
{
    Down(CellPoint(5, 3));
    QCOMPARE(Text("Edit1"), TurnText(Green, 1));
    QCOMPARE(CellCentre(5, 3), Blue);  // nothing is played while the finger is down
    Slide(CellPoint(3, 3));  // taken
    QCOMPARE(Text("Edit1"), TurnText(Green, 0));
    Slide(CellPoint(2, 4));
    QCOMPARE(Text("Edit1"), TurnText(Green, 1));
    QCOMPARE(Text("Edit2"), QString());

    Lift(CellPoint(2, 4));
    QCOMPARE(CellCentre(2, 4), Lime);
    QCOMPARE(CellCentre(3, 4), Lime);
    QCOMPARE(Text("Edit2"), QStringLiteral("4"));
    QCOMPARE(Text("Edit3"), QStringLiteral("1"));
    // White moves next, and the cell is now taken.
    QCOMPARE(Text("Edit1"), TurnText(White, 0));
}

void TouchTest::aFingerThatSlidesOffALegalCellPlaysNothing_data()
{
    QTest::addColumn<QPoint>("liftedAt");
    QTest::newRow("to a cell with no move") << CellPoint(0, 0);
    QTest::newRow("to a taken cell") << CellPoint(4, 4);
    QTest::newRow("onto a grid line") << QPoint(251, 176);
    QTest::newRow("off the board") << QPoint(-40, 176);
    QTest::newRow("far off the window") << QPoint(2000, 2000);
}

void TouchTest::aFingerThatSlidesOffALegalCellPlaysNothing()
{
    QFETCH(QPoint, liftedAt);
    const BoardCells before = BoardRead(Board());
    Down(CellPoint(5, 3));
    Slide(liftedAt);
    Lift(liftedAt);
    QCOMPARE(BoardRead(Board()), before);
    QCOMPARE(Text("Edit2"), QString());
    QVERIFY(!Control<QPushButton>("Button3")->isEnabled());
}

void TouchTest::aSecondFingerPlaysNothing()
{
    const BoardCells before = BoardRead(Board());
    // Each touch frame names every finger down, as a touch screen's do.
    auto fingers = QTest::touchEvent(Board(), screen_, false);
    // The first finger rests where green has no move; a second one taps a
    // legal cell meanwhile, and the first lifts where it was.
    fingers.press(0, CellPoint(0, 0)).commit();
    fingers.stationary(0).press(1, CellPoint(5, 3)).commit();
    fingers.stationary(0).release(1, CellPoint(5, 3)).commit();
    QCOMPARE(BoardRead(Board()), before);
    fingers.release(0, CellPoint(0, 0)).commit();
    QCOMPARE(BoardRead(Board()), before);

    // The first finger on a legal cell still plays there, whatever the
    // second does, and whichever lifts first.
    fingers.press(0, CellPoint(5, 3)).commit();
    fingers.stationary(0).press(1, CellPoint(2, 4)).commit();
    fingers.stationary(0).move(1, CellPoint(4, 2)).commit();
    QCOMPARE(Text("Edit1"), TurnText(Green, 1));
    fingers.release(0, CellPoint(5, 3)).stationary(1).commit();
    QCOMPARE(CellCentre(5, 3), Lime);
    fingers.release(1, CellPoint(4, 2)).commit();
    QCOMPARE(CellCentre(2, 4), Blue);
    QCOMPARE(CellCentre(4, 2), Blue);
    QCOMPARE(Text("Edit2"), QStringLiteral("4"));
}

void TouchTest::aDoubleTapIsTwoTaps()
{
    Tap({5, 3});
    Tap({5, 3});  // taken by the first tap
    QCOMPARE(Text("Edit2"), QStringLiteral("4"));
    QCOMPARE(Text("Edit3"), QStringLiteral("1"));
    QCOMPARE(Text("Edit1"), TurnText(White, 0));
    Tap({5, 4});  // white's
    Tap({5, 4});
    QCOMPARE(Text("Edit2"), QStringLiteral("3"));
    QCOMPARE(Text("Edit3"), QStringLiteral("3"));
    QCOMPARE(Text("Edit1"), TurnText(Green, 0));
}

void TouchTest::aGameByTouchAloneNeverNamesTheSideThatJustMoved()
{
    // Green is wiped out of moves by white's eighth move: the pass notice,
    // tapped away, then white again; Undo by a tap.
    TapAnswerer answerer(screen_);
    const std::size_t last = games::GreenPasses.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        const CellPos cell = games::GreenPasses[i];
        const int mover = i % 2 == 0 ? Green : White;
        Tap(cell);
        QVERIFY(NoBoxLeftOpen());
        QVERIFY(CellCentre(cell.column, cell.row) != Blue);
        // The side that moves next, with the taken cell's count: after the
        // last move green has none, so white moves again.
        QCOMPARE(Text("Edit1"), TurnText(i == last ? White : -mover, 0));
    }
    QCOMPARE(answerer.tapped, 1);
    QVERIFY(!QApplication::activeModalWidget());
    // Green passed, so white is to move again.
    QCOMPARE(Text("Edit1"), TurnText(White, 0));
    QCOMPARE(Text("Edit2"), QStringLiteral("8"));
    QCOMPARE(Text("Edit3"), QStringLiteral("4"));

    TapButton("Button3");
    QCOMPARE(Text("Edit1"), QString());
    QVERIFY(!Control<QPushButton>("Button3")->isEnabled());
}

int Run(int& argc, char** argv)
{
    Application app(argc, argv);
    TouchTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::touch

#include "test_touch.moc"

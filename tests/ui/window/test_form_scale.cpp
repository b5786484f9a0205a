// The whole form at the scale of its window: run once for each screen ratio
// with QT_SCALE_FACTOR on Qt's offscreen platform, where the window takes
// whatever size it is given. At each scale the controls keep their designed
// places and proportions, centred, the board stays sharp and square, and
// the mouse, the keyboard and a screen reader find the cells where they are
// drawn.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <vector>

#include "access/board_accessible.h"
#include "app/application.h"
#include "board/board_geometry.h"
#include "board/board_image.h"
#include "form_driver.h"
#include "games.h"
#include "texts/texts.h"
#include "window/form_layout.h"
#include "window/main_form.h"

namespace wixa::test::form_scale {

namespace {

constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb Blue = qRgb(0, 0, 255);

struct Shown {
    TForm1 form;
    QSize designed;  // the client size at scale 1: the designed window less its frame
    BoardImage* board = nullptr;
    qreal scale = 1.0;  // the form's: the designed client size fitted to the window's

    Shown()
    {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("the form never showed");
        const QRect client = form.geometry();
        const QRect framed = form.frameGeometry();
        designed = QSize(427, 519) - (framed.size() - client.size());
        board = form.findChild<BoardImage*>(QStringLiteral("Image1"));
        scale = FormLayout::ScaleFor(designed, form.size());
    }

    // A window at about the scale, its height deciding, and wider than the
    // form needs, so the form is centred across it. Returns the scale at
    // which the designed form fits the window's client area.
    qreal ScaleTo(qreal asked)
    {
        form.resize(qCeil(designed.width() * asked) + 60, qCeil(designed.height() * asked));
        QCoreApplication::processEvents();
        scale = FormLayout::ScaleFor(designed, form.size());
        if (qAbs(scale - asked) > 1.0 / designed.height())
            qFatal("asked for scale %g, got %g", asked, scale);
        return scale;
    }

    template <typename Control>
    Control* Find(const char* name)
    {
        return form.findChild<Control*>(QString::fromLatin1(name));
    }

    // A point at the middle of a design pixel of the board, in the board's
    // logical pixels: it lies on that design pixel at any scale.
    QPointF At(QPoint design) const { return (QPointF(design) + QPointF(0.5, 0.5)) * scale; }

    void Send(QEvent::Type type, QPointF position)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, position, board->mapToGlobal(position), button, held, Qt::NoModifier);
        QApplication::sendEvent(board, &event);
    }

    void ClickDesign(QPoint design)
    {
        Send(QEvent::MouseButtonPress, At(design));
        Send(QEvent::MouseButtonRelease, At(design));
    }

    QImage BoardShown() const
    {
        QImage shown = board->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shown.setDevicePixelRatio(1);  // read in device pixels
        return shown;
    }
};

const std::vector<const char*> ControlNames{"Image1", "Label1", "Label2", "Button1", "Button2",
                                            "Edit1",  "Edit2",  "Edit3",  "Edit4",   "Button3"};


}  // namespace

class FormScaleTest : public QObject {
    Q_OBJECT

private:
    static void Scales()
    {
        QTest::addColumn<qreal>("asked");
        QTest::newRow("0.5, the smallest") << 0.5;
        QTest::newRow("1, the design") << 1.0;
        QTest::newRow("1.37") << 1.37;
        QTest::newRow("2") << 2.0;
        QTest::newRow("2.5") << 2.5;
    }

private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble()); }

    // Every control at its designed place and size times the scale, centred
    // in the window, inside the form, none overlapping another, the board
    // square and its text at the scaled size.
    void theFormLaysOutAtItsScale_data() { Scales(); }
    void theFormLaysOutAtItsScale()
    {
        QFETCH(qreal, asked);
        Shown shown;
        const qreal scale = shown.ScaleTo(asked);
        const QSize form(qRound(shown.designed.width() * scale), qRound(shown.designed.height() * scale));
        const QRect formRect(QPoint((shown.form.width() - form.width()) / 2, 0), form);
        QCOMPARE(formRect.left(), 30);

        std::vector<QRect> rects;
        for (const char* name : ControlNames) {
            const QWidget* control = shown.Find<QWidget>(name);
            QVERIFY2(formRect.contains(control->geometry()), name);
            for (const QRect& other : rects)
                QVERIFY2(!other.intersects(control->geometry()), name);
            rects.push_back(control->geometry());
        }
        for (const DesignedControl& designed : DesignedControls) {
            if (designed.rect.isEmpty())
                continue;  // a label, sized to its caption
            const QRect at = shown.Find<QWidget>(designed.name)->geometry().translated(-formRect.topLeft());
            const QRectF expected(QPointF(designed.rect.topLeft()) * scale, QSizeF(designed.rect.size()) * scale);
            const auto near = [](qreal a, qreal b) { return qAbs(a - b) <= 1; };
            // The board covers its picture's last device pixel and one more.
            if (!designed.fontPixels)
                QCOMPARE(at.width(), DeviceEdge(BoardSide, scale) + 1);
            const QSize size = designed.fontPixels ? at.size() : at.size() - QSize(1, 1);
            QVERIFY2(near(at.left(), expected.left()) && near(at.top(), expected.top()) &&
                         near(size.width(), expected.width()) && near(size.height(), expected.height()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(designed.name).arg(at.left()).arg(at.top())
                                    .arg(at.width()).arg(at.height())));
            if (designed.fontPixels)
                QCOMPARE(shown.Find<QWidget>(designed.name)->font().pixelSize(),
                         qRound(designed.fontPixels * scale));
        }
        QCOMPARE(shown.board->width(), shown.board->height());
        // The labels stand left of their fields at every scale.
        QVERIFY(shown.Find<QLabel>("Label1")->geometry().right() < shown.Find<QLineEdit>("Edit2")->x());
        QVERIFY(shown.Find<QLabel>("Label2")->geometry().right() < shown.Find<QLineEdit>("Edit3")->x());
    }

    // The pass notice at the form's scale, as the form's own buttons are:
    // its text's font and its OK button that many times their designed
    // size; at scale 1 the designed notice, a message box like any other.
    // At every scale it is centred over the game window, and like every
    // dialog moved back onto the screen where it would stick out of it.
    void thePassNoticeScalesWithTheForm_data() { Scales(); }
    void thePassNoticeScalesWithTheForm()
    {
        QFETCH(qreal, asked);
        // The designed notice: the same box, opened as any message box is.
        QMessageBox plain(QMessageBox::NoIcon, texts::PassCaption, texts::PassText, QMessageBox::Ok);
        plain.button(QMessageBox::Ok)->setIcon(QIcon());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        const QSize designedOk = plain.button(QMessageBox::Ok)->size();
        const QSize designedFrame = plain.frameGeometry().size();
        const int designedPixels = plain.font().pixelSize();
        plain.hide();
        QCOMPARE(designedPixels, 12);

        Shown shown;
        const qreal scale = shown.ScaleTo(asked);
        test::BoxAnswerer answerer;
        QTest::mouseClick(shown.Find<QPushButton>("Button1"), Qt::LeftButton);
        for (const CellPos cell : test::games::GreenPasses)
            shown.ClickDesign(CellCentre(cell));
        QVERIFY(test::NoBoxLeftOpen());
        QCOMPARE(answerer.seen.size(), std::size_t{1});
        const test::SeenBox& seen = answerer.seen.front();
        QCOMPARE(seen.textPixels, qRound(designedPixels * scale));
        QCOMPARE(seen.okSize, QSize(qRound(designedOk.width() * scale), qRound(designedOk.height() * scale)));
        if (scale == 1.0) {
            QCOMPARE(seen.frame.size(), designedFrame);
            QCOMPARE(seen.font, plain.font());
        }

        const QRect window = shown.form.frameGeometry();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QRect expected(QPoint(), seen.frame.size());
        expected.moveCenter(window.center());
        expected.moveLeft(qBound(screen.left(), expected.left(), screen.right() + 1 - expected.width()));
        expected.moveTop(qBound(screen.top(), expected.top(), screen.bottom() + 1 - expected.height()));
        // Within two pixels each way: Qt moves a box back onto the screen by
        // its guess of the frame, which the box has only once it shows.
        const QPoint off = seen.frame.topLeft() - expected.topLeft();
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2,
                 qPrintable(QStringLiteral("at %1 the notice is at %2,%3, expected %4,%5 over the window at "
                                           "%6,%7 %8x%9")
                                .arg(scale).arg(seen.frame.x()).arg(seen.frame.y()).arg(expected.x())
                                .arg(expected.y()).arg(window.x()).arg(window.y()).arg(window.width())
                                .arg(window.height())));
    }

    // A screen that cannot hold the designed window (the offscreen screen at
    // ratio 2) opens it as large as it can, and the whole form shows, smaller.
    void aSmallScreenShowsTheWholeFormSmaller()
    {
        Shown shown;
        const QRect available = shown.form.screen()->availableGeometry();
        QVERIFY(available.contains(shown.form.frameGeometry()));
        const bool fits = available.width() >= 427 && available.height() >= 519;
        // The board, shown smaller than designed where the form is.
        QCOMPARE(shown.board->width() < BoardSide + 1, !fits);
        for (const char* name : ControlNames)
            QVERIFY2(shown.form.rect().contains(shown.Find<QWidget>(name)->geometry()), name);
    }

    // Back at the designed size the form is the design again, pixel for pixel.
    void backAtTheDesignedSizeTheFormIsTheDesign()
    {
        Shown shown;
        shown.form.resize(shown.designed);  // where the screen is smaller, the window is
        QCoreApplication::processEvents();
        const QImage before = shown.form.grab().toImage();
        shown.ScaleTo(2.0);
        shown.form.resize(shown.designed);
        QCoreApplication::processEvents();
        QCOMPARE(shown.board->size(), QSize(BoardSide + 1, BoardSide + 1));
        QCOMPARE(shown.form.grab().toImage(), before);
    }

    // The board's lines are pure black on pure blue, and a game played at
    // one scale, then shown at another, is painted as if it had been played
    // there.
    void theBoardIsSharpAtItsScale_data() { Scales(); }
    void theBoardIsSharpAtItsScale()
    {
        QFETCH(qreal, asked);
        Shown played;
        played.Find<QPushButton>("Button1")->click();
        played.ClickDesign(CellCentre({5, 3}));
        const qreal ratio = qApp->devicePixelRatio() * played.ScaleTo(asked);
        Shown fresh;
        fresh.ScaleTo(asked);
        fresh.Find<QPushButton>("Button1")->click();
        fresh.ClickDesign(CellCentre({5, 3}));
        const QImage shown = played.BoardShown();
        QCOMPARE(shown, fresh.BoardShown());

        // Row 1 is empty: across its middle, only the board's blue and the
        // black of the lines and borders.
        const int y = DeviceEdge(CellPitch / 2, ratio);
        for (int x = 0; x < DeviceEdge(BoardSide, ratio); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            QVERIFY2(pixel == Black || pixel == Blue, qPrintable(QStringLiteral("x %1: %2").arg(x).arg(pixel, 0, 16)));
        }
        // Each vertical line is its three design pixels wide, at the ratio.
        for (int line = 0; line <= BoardSize; ++line) {
            const int from = DeviceEdge(CellPitch * line, ratio);
            const int to = DeviceEdge(CellPitch * line + LineWidth, ratio);
            for (int x = from; x < to; ++x)
                QCOMPARE(shown.pixel(x, y), Black);
            if (from > 0)
                QCOMPARE(shown.pixel(from - 1, y), Blue);
        }
    }

    // Presses and the hover go through the scale into the designed mapping:
    // a cell's centre plays there, a grid line and the margin around the form
    // play nothing, and the turn field counts for the cell under the pointer.
    void theMouseFindsTheCellsWhereTheyAreDrawn_data() { Scales(); }
    void theMouseFindsTheCellsWhereTheyAreDrawn()
    {
        QFETCH(qreal, asked);
        Shown shown;
        shown.ScaleTo(asked);
        shown.Find<QPushButton>("Button1")->click();

        // The line between e4 and f4, and the dead band beside it.
        for (const int x : {CellPitch * 5 + LineOffset, CellPitch * 5 + 5})
            shown.ClickDesign({x, CellCentre({5, 3}).y()});
        test::Click(&shown.form, QPoint(5, shown.form.height() / 2));  // the margin
        QCOMPARE(int(BoardRead(shown.board)[5][3]), Empty);
        QCOMPARE(TurnShown(&shown.form), Green);

        shown.Send(QEvent::MouseMove, shown.At(CellCentre({2, 4})));  // c5 turns d5
        QCOMPARE(shown.Find<QLineEdit>("Edit1")->text(), texts::GreenToMove + QStringLiteral("1"));
        shown.Send(QEvent::MouseMove, shown.At(CellCentre({0, 0})));
        QCOMPARE(shown.Find<QLineEdit>("Edit1")->text(), texts::GreenToMove + QStringLiteral("0"));

        shown.ClickDesign(CellCentre({5, 3}));  // f4 turns e4
        QCOMPARE(int(BoardRead(shown.board)[5][3]), Green);
        QCOMPARE(int(BoardRead(shown.board)[4][3]), Green);
        QCOMPARE(TurnShown(&shown.form), White);
    }

    // The keyboard cursor is drawn on its cell's device pixels at the scale,
    // never on a line, and Return plays there.
    void theKeyboardPlaysAtAnyScale_data() { Scales(); }
    void theKeyboardPlaysAtAnyScale()
    {
        QFETCH(qreal, asked);
        Shown shown;
        const qreal ratio = qApp->devicePixelRatio() * shown.ScaleTo(asked);
        shown.Find<QPushButton>("Button1")->click();
        const QImage unfocused = shown.BoardShown();
        shown.board->setFocus();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(shown.board, Qt::Key_Right);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(shown.board, Qt::Key_Down);
        const QImage focused = shown.BoardShown();
        const QRect frame = DeviceRect(QRect(QPoint(CellPitch * 5 + 3, CellPitch * 3 + 3), QSize(47, 47)), ratio);
        int yellow = 0;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                if (focused.pixel(x, y) == unfocused.pixel(x, y))
                    continue;
                QVERIFY2(frame.contains(x, y), qPrintable(QStringLiteral("changed at %1,%2").arg(x).arg(y)));
                QVERIFY(unfocused.pixel(x, y) != Black);  // never over a line
                ++yellow;
            }
        }
        QVERIFY(yellow > 0);
        QTest::keyClick(shown.board, Qt::Key_Return);
        QCOMPARE(int(BoardRead(shown.board)[4][3]), Green);
    }

    // F11 toggles full screen and Escape leaves it; at other times Escape
    // leaves the window as it is.
    void theFullScreenKeyAndEscape()
    {
        Shown shown;
        shown.board->setFocus();
        QTest::keyClick(shown.board, Qt::Key_Escape);
        QVERIFY(!shown.form.isFullScreen());
        QTest::keyClick(shown.board, Qt::Key_F11);
        QVERIFY(shown.form.isFullScreen());
        QTest::keyClick(shown.board, Qt::Key_Escape);
        QVERIFY(!shown.form.isFullScreen());
        QTest::keyClick(shown.board, Qt::Key_F11);
        QTest::keyClick(shown.board, Qt::Key_F11);
        QVERIFY(!shown.form.isFullScreen());
    }

    // A screen reader's table has the scaled cells' extents, and the cell
    // under a point is the one drawn there.
    void theTableHasTheScaledExtents_data() { Scales(); }
    void theTableHasTheScaledExtents()
    {
        QFETCH(qreal, asked);
        Shown shown;
        const qreal scale = shown.ScaleTo(asked);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(shown.board);
        QVERIFY(table && table->tableInterface());
        const QRect board = table->rect();
        QCOMPARE(board.size(), shown.board->size());
        for (const CellPos cell : {CellPos{0, 0}, CellPos{5, 3}, CellPos{7, 7}}) {
            QAccessibleInterface* accessible = table->tableInterface()->cellAt(cell.row, cell.column);
            QVERIFY(accessible);
            const QRect rect = accessible->rect();
            const QRect expected = DeviceRect(CellRect(cell), scale).translated(board.topLeft());
            QCOMPARE(rect, expected);
            QVERIFY(board.contains(rect));
            const QPoint centre = shown.board->mapToGlobal(shown.At(CellCentre(cell))).toPoint();
            QCOMPARE(table->childAt(centre.x(), centre.y()), accessible);
        }
    }
};

int Run(int& argc, char** argv)
{
    Application app(argc, argv);
    FormScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::form_scale

#include "test_form_scale.moc"

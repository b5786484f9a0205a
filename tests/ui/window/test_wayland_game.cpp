// A short game on a Wayland compositor: the form on Qt's wayland platform,
// driven in-process (no X tool reaches a Wayland client). Run by
// tests/e2e/wayland.py, which starts a private headless weston for it.
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

#include "app/application.h"
#include "board/board_canvas.h"
#include "board/board_image.h"
#include "form_driver.h"
#include "games.h"
#include "texts/texts.h"
#include "window/main_form.h"

namespace wixa::test::wayland_game {

namespace {

// What the board image shows in the middle of a cell: '.', 'G' or 'W'.
char CellSeen(const QImage& shown, int column, int row)
{
    const QRgb centre = shown.pixel(CellPoint(column, row));
    if (centre == clBlue || centre == clNavy)
        return '.';
    return centre == clLime ? 'G' : centre == clWhite ? 'W' : '?';
}

QString Rows(const QImage& shown)
{
    QString rows;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column)
            rows += QLatin1Char(CellSeen(shown, column, row));
        rows += QLatin1Char('/');
    }
    return rows;
}

}  // namespace

class WaylandGameTest : public FormTest {
    Q_OBJECT

private:
    void ClickButton(const char* name) { QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton); }
    QString Board()
    {
        BoardImage* image = Control<BoardImage>("Image1");
        return Rows(image->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

private slots:
    void init()
    {
        // Wayland lets no client place its window; the program must not
        // warn about that or anything else.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    void runsOnWayland()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowHandle()->title(), texts::Caption);
    }

    void playsAShortGame()
    {
        ClickButton("Button1");
        QCOMPARE(Board(), QStringLiteral("......../......../......../...GW.../...WG.../......../......../......../"));

        Click(Control<BoardImage>("Image1"), CellPoint(5, 3));
        QCOMPARE(Board(), QStringLiteral("......../......../......../...GGG../...WG.../......../......../......../"));
        QCOMPARE(Text("Edit2"), QStringLiteral("4"));
        QCOMPARE(Text("Edit3"), QStringLiteral("1"));

        Click(Control<BoardImage>("Image1"), CellPoint(5, 2));
        QCOMPARE(Board(), QStringLiteral("......../......../.....W../...GWG../...WG.../......../......../......../"));
        QCOMPARE(Text("Edit2"), QStringLiteral("3"));
        QCOMPARE(Text("Edit3"), QStringLiteral("3"));
        QVERIFY(Control<QPushButton>("Button3")->isEnabled());

        ClickButton("Button3");
        QCOMPARE(Board(), QStringLiteral("......../......../......../...GGG../...WG.../......../......../......../"));
        QVERIFY(!Control<QPushButton>("Button3")->isEnabled());
        QCOMPARE(Text("Edit1"), QString());
    }

    // The pass notice opens and closes on Wayland too, and the form carries
    // on without a warning about giving the activation back.
    void thePassNoticeOpensAndClosesAndPlayGoesOn()
    {
        BoxAnswerer answerer;
        ClickButton("Button1");
        for (const CellPos cell : games::GreenPasses)
            Click(Control<BoardImage>("Image1"), CellPoint(cell.column, cell.row));
        QVERIFY(NoBoxLeftOpen());
        QCOMPARE(answerer.seen.size(), std::size_t{1});
        QCOMPARE(answerer.seen.front().title, texts::PassCaption);
        QCOMPARE(Text("Edit2"), QStringLiteral("8"));
        QCOMPARE(Text("Edit3"), QStringLiteral("4"));
        QCoreApplication::processEvents();
    }

    // 閉じる ends the event loop with status 0, as it ends the program.
    void closeEndsTheProgram()
    {
        QTimer::singleShot(0, this, [this] { ClickButton("Button2"); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!form->isVisible());
    }
};

int Run(int& argc, char** argv)
{
    Application app(argc, argv);
    WaylandGameTest test;
    return Application::Finish(QTest::qExec(&test, argc, argv));
}

}  // namespace wixa::test::wayland_game

#include "test_wayland_game.moc"

// An exception thrown inside an event handler is shown in the standard error
// box and the program carries on.
#include <QPushButton>
#include <QTest>

#include <stdexcept>

#include "app/application.h"
#include "form_driver.h"
#include "window/main_form.h"

namespace wixa::test::exception_box {

// A handler that throws is added to a button of the real form, the button is clicked, and the box
// that follows is compared field by field before a move is played on the same form.
class ExceptionBoxTest : public QObject {
    Q_OBJECT

private slots:
    void anExceptionInAHandlerIsShownAndPlayGoesOn()
    {
        TForm1 form;
        form.show();
        // Must exist before the click, because the box comes and goes while mouseClick() is still
        // running.
        BoxAnswerer answerer;
        auto* start = form.findChild<QPushButton*>(QStringLiteral("Button1"));
        QVERIFY(start);
        // Qt calls slots in the order they were connected, so this one throws after those the form
        // connected in its constructor.
        const auto connection =
            connect(start, &QPushButton::clicked, &form, [] { throw std::runtime_error("the handler failed"); });
        QTest::mouseClick(start, Qt::LeftButton);
        disconnect(connection);

        QCOMPARE(answerer.seen.size(), std::size_t{1});
        const SeenBox& box = answerer.seen.front();
        QCOMPARE(box.text, QStringLiteral("the handler failed"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QCoreApplication::applicationName());
        QCOMPARE(box.buttonCount, 1);
        QVERIFY(box.hasOk);

        // The game started before the failure, and play goes on.
        auto* image = form.findChild<BoardImage*>(QStringLiteral("Image1"));
        QVERIFY(image);
        Click(image, CellPoint(5, 3));
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), QStringLiteral("4"));
        QCOMPARE(TurnShown(&form), White);
    }
};

int Run(int& argc, char** argv)
{
    // Widgets need an application object first, and this is the program's own class instead of a
    // plain QApplication.
    Application app(argc, argv);
    ExceptionBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::exception_box

#include "test_exception_box.moc"

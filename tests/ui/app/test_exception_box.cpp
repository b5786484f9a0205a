// An exception thrown inside an event handler is shown in the standard error
// box and the program carries on.
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <stdexcept>

#include "app/application.h"
#include "form_driver.h"
#include "window/main_form.h"

namespace wixa::test::exception_box {

class ExceptionBoxTest : public QObject {
    Q_OBJECT

private slots:
    void anExceptionInAHandlerIsShownAndPlayGoesOn()
    {
        TForm1 form;
        form.show();
        BoxAnswerer answerer;
        auto* start = form.findChild<QPushButton*>(QStringLiteral("Button1"));
        QVERIFY(start);
        const auto connection =
            connect(start, &QPushButton::clicked, &form, [] { throw std::runtime_error("the handler failed"); });
        QTest::mouseClick(start, Qt::LeftButton);
        disconnect(connection);

        // The click has come back with the box open: it runs no loop of its
        // own, and nothing has answered it yet.
        QVERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        QVERIFY(answerer.seen.empty());
        QVERIFY(NoBoxLeftOpen());
        QCOMPARE(answerer.seen.size(), std::size_t{1});
        CheckShown(answerer.seen.front(), QStringLiteral("the handler failed"));
        QVERIFY(!BoxLeft());

        // The game started before the failure, and play goes on.
        auto* image = form.findChild<BoardImage*>(QStringLiteral("Image1"));
        QVERIFY(image);
        Click(image, CellPoint(5, 3));
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), QStringLiteral("4"));
        QCOMPARE(TurnShown(&form), White);
    }

    // main()'s last resort, once no form is left: the message shows, and
    // the program's one event loop ends only once the player has answered it.
    void theLastWindowsExceptionEndsTheLoopOnceAnswered()
    {
        BoxAnswerer answerer;
        Application::ShowException(std::runtime_error("the form failed"));
        QVERIFY(answerer.seen.empty());
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(answerer.seen.size(), std::size_t{1});
        CheckShown(answerer.seen.front(), QStringLiteral("the form failed"));
        QVERIFY(!BoxLeft());
    }

private:
    static void CheckShown(const SeenBox& box, const QString& text)
    {
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QCoreApplication::applicationName());
        QCOMPARE(box.buttonCount, 1);
        QVERIFY(box.hasOk);
        QVERIFY(box.applicationModal);
    }
    // Whether an exception box is still there, shown or not: an answered
    // one deletes itself.
    static bool BoxLeft()
    {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        return std::any_of(widgets.begin(), widgets.end(), [](const QWidget* widget) {
            return widget->objectName() == QStringLiteral("ExceptionNotice");
        });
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

// A leak of ours planted in a real run of the form, for the sanitizer build:
// the same application, window and accessibility bus as the game, then a
// board picture that is never freed (a window would not do: Qt keeps every
// top-level widget reachable). LeakSanitizer must report it through this
// file's frames, whatever the suppressions hide of Qt's and the system's own.
#include <QEvent>

#include "app/application.h"
#include "board/board_canvas.h"
#include "window/main_form.h"

namespace {

[[gnu::noinline]] void PlantedLeak()
{
    auto* lost = new wixa::BoardCanvas;
    lost->PaintSplash();
}

// Ends the run once the form has painted itself: by then it has been shown
// on the screen and registered on the accessibility bus, as the game's is.
class QuitAfterPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    wixa::Application app(argc, argv);
    wixa::TForm1 form;
    QuitAfterPaint quitAfterPaint;
    form.installEventFilter(&quitAfterPaint);
    form.show();
    PlantedLeak();
    app.exec();
    return 0;
}

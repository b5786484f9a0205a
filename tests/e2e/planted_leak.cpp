// A leak of ours planted in a real run of the form, for the sanitizer build:
// the same application, window and accessibility bus as the game, then a
// board picture that is never freed (a window would not do: Qt keeps every
// top-level widget reachable). LeakSanitizer must report it through this
// file's frames, whatever the suppressions hide of Qt's and the system's own.
#include <QTimer>

#include "app/application.h"
#include "board/board_canvas.h"
#include "window/main_form.h"

namespace {

[[gnu::noinline]] void PlantedLeak()
{
    auto* lost = new wixa::BoardCanvas;
    lost->PaintSplash();
}

}  // namespace

int main(int argc, char** argv)
{
    wixa::Application app(argc, argv);
    wixa::TForm1 form;
    form.show();
    PlantedLeak();
    QTimer::singleShot(1000, &app, &QApplication::quit);
    app.exec();
    return 0;
}

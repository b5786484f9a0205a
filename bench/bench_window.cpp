// How long the window takes from a mouse press on a legal cell to the
// finished painting and texts: the press goes through Qt's event delivery to
// the form, the game plays the move, the canvas paints the discs, the count
// fields change, and the board image repaints. Run it with QT_SCALE_FACTOR=2
// or 3 for a scaled screen, where the board paints at the device ratio.

#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <benchmark/benchmark.h>

#include "application.h"
#include "board_image.h"
#include "main_form.h"

namespace {

void BM_PressToPaintedMove(benchmark::State& state)
{
    wixa::TForm1 form;
    form.show();
    // Painting reaches the screen only once the window is exposed.
    while (!form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.counters["ratio"] = form.devicePixelRatioF();
    auto* image = form.findChild<wixa::BoardImage*>(QStringLiteral("Image1"));
    auto* start = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    const QPointF cell(5 * 50 + 26, 3 * 50 + 26);  // green's opening move (5, 3)

    for (auto _ : state) {
        state.PauseTiming();
        start->click();  // a fresh game, so the same press is legal again
        state.ResumeTiming();

        QMouseEvent press(QEvent::MouseButtonPress, cell, image->mapToGlobal(cell), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(image, &press);
        image->repaint();  // what the next paint would put on the screen
    }
}
BENCHMARK(BM_PressToPaintedMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The form is built and painted for real, but nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    wixa::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

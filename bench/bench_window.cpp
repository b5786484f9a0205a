// How long the window takes from a mouse press on a legal cell to the
// finished painting and texts: the press goes through Qt's event delivery to
// the form, the game plays the move, the canvas paints the discs, the count
// fields change, and the board image repaints. Run it with QT_SCALE_FACTOR=2
// or 3 for a scaled screen, where the board paints at the device ratio. The
// argument is the form's scale in percent: at 496 the board is 2,000 device
// pixels across on an unscaled screen, as in full screen on a 4K one.

#include <QAccessible>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <benchmark/benchmark.h>

#include "app/application.h"
#include "board/board_image.h"
#include "window/main_form.h"

namespace {

void BM_PressToPaintedMove(benchmark::State& state)
{
    wixa::TForm1 form;
    form.show();
    // Painting reaches the screen only once the window is exposed.
    while (!form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qreal scale = state.range(0) / 100.0;
    form.resize(form.size() * scale);
    QCoreApplication::processEvents();
    auto* image = form.findChild<wixa::BoardImage*>(QStringLiteral("Image1"));
    auto* start = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    state.counters["ratio"] = form.devicePixelRatioF();
    state.counters["board_px"] = image->width() * form.devicePixelRatioF();
    // Green's opening move (5, 3), at its cell's centre, where a screen
    // reader is told the cell is drawn.
    const QPointF cell = image->mapFromGlobal(QPointF(
        QAccessible::queryAccessibleInterface(image)->tableInterface()->cellAt(3, 5)->rect().center()));

    for (auto _ : state) {
        state.PauseTiming();
        start->click();  // a fresh game, so the same press is legal again
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);  // and its whole board shown
        state.ResumeTiming();

        QMouseEvent press(QEvent::MouseButtonPress, cell, image->mapToGlobal(cell), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(image, &press);
        // The paint the move asked for, of the cells it changed, now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}
BENCHMARK(BM_PressToPaintedMove)->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(496);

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

// How long the board picture takes to paint: a whole-board repaint, as after
// an undo, and the few discs of a single move; at 1x, at the device ratios 2
// and 3 of scaled screens, and at 496 %, where the board is 2,000 device
// pixels across, as on a 4K screen in full screen (the argument is the
// ratio in percent). And the picture painted again from its record when the
// window's size changes its scale, and a move through the picture on a
// scaled screen.

#include <array>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "board/board_canvas.h"
#include "board/board_geometry.h"
#include "board/board_picture.h"
#include "rules.h"

namespace {

using wixa::BoardCanvas;
using wixa::BoardPicture;
using wixa::BoardSize;
using wixa::Green;
using wixa::White;

// The empty board and a disc on every cell, both colours on a checkerboard,
// as an undo repaints a full position.
void BM_WholeBoardRepaint(benchmark::State& state)
{
    BoardCanvas canvas(state.range(0) / 100.0);
    for (auto _ : state) {
        canvas.PaintBoard();
        for (int column = 0; column < BoardSize; ++column) {
            for (int row = 0; row < BoardSize; ++row) {
                canvas.PaintDisc((column + row) % 2 == 0 ? Green : White, column, row);
            }
        }
        benchmark::DoNotOptimize(canvas.Image().constBits());
    }
}
BENCHMARK(BM_WholeBoardRepaint)->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(200)->Arg(300)->Arg(496);

// A move that turns three discs, then the marker on the opponent's only
// reply, painted on a canvas or through the picture.
template <typename Target>
void PaintMove(Target& target, int side)
{
    struct Placement {
        int column;
        int row;
    };
    constexpr std::array<Placement, 4> move{{{5, 3}, {4, 3}, {3, 3}, {2, 3}}};
    for (const Placement& cell : move) {
        target.PaintDisc(side, cell.column, cell.row);
    }
    target.PaintMarker(-side, 6, 2);
}

void BM_SingleMove(benchmark::State& state)
{
    BoardCanvas canvas(state.range(0) / 100.0);
    canvas.PaintBoard();
    int side = Green;
    for (auto _ : state) {
        PaintMove(canvas, side);
        side = -side;
        benchmark::DoNotOptimize(canvas.Image().constBits());
    }
}
BENCHMARK(BM_SingleMove)->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(200)->Arg(300)->Arg(496);

// A resize that changes the scale: the whole picture painted again at the
// new ratio from what was painted since the last whole board (the board, a
// disc on every cell and a marker), here alternating between two ratios a
// hair apart so each round paints it all.
void BM_RepaintAtNewScale(benchmark::State& state)
{
    BoardPicture picture;
    picture.PaintBoard();
    for (int column = 0; column < BoardSize; ++column) {
        for (int row = 0; row < BoardSize; ++row) {
            picture.PaintDisc((column + row) % 2 == 0 ? Green : White, column, row);
        }
    }
    picture.PaintMarker(Green, 6, 2);
    const qreal ratio = state.range(0) / 100.0;
    bool other = false;
    for (auto _ : state) {
        other = !other;
        benchmark::DoNotOptimize(picture.AtRatio(other ? ratio : ratio + 1e-6).constBits());
    }
    state.counters["side_px"] = picture.AtRatio(ratio).width();
}
BENCHMARK(BM_RepaintAtNewScale)->Unit(benchmark::kMicrosecond)->Arg(137)->Arg(300)->Arg(496);

// A move as the board shows it on a scaled screen: the picture painted at
// the screen's ratio and shown there, three discs turned and the marker on
// the reply, after the first showing. The design-size picture, never shown
// there, costs nothing.
void BM_PictureMove(benchmark::State& state)
{
    const qreal ratio = state.range(0) / 100.0;
    BoardPicture picture;
    picture.PaintBoard();
    (void)picture.AtRatio(ratio);
    int side = Green;
    for (auto _ : state) {
        PaintMove(picture, side);
        side = -side;
        benchmark::DoNotOptimize(picture.AtRatio(ratio).constBits());
    }
}
BENCHMARK(BM_PictureMove)->Unit(benchmark::kMicrosecond)->Arg(137)->Arg(200)->Arg(300);

// What this machine's memory allows at all: the board's device pixels at
// that ratio filled with one colour, as the board's background is, with
// nothing drawn. A whole repaint writes every pixel once and the discs'
// again, so it cannot take less than this.
void BM_FillFloor(benchmark::State& state)
{
    const int side = wixa::DeviceEdge(wixa::BoardSide, state.range(0) / 100.0);
    QImage image(side, side, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(QColor(Qt::blue));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["side_px"] = side;
}
BENCHMARK(BM_FillFloor)->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(300)->Arg(496);

}  // namespace

int main(int argc, char** argv)
{
    // Text needs the fonts of a GUI application, but nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The board image widget: it shows its picture one for one, and reports the
// mouse in its own pixels. On Qt's offscreen platform.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "board/board_canvas.h"
#include "board/board_image.h"
#include "rules.h"

namespace wixa {
namespace {

TEST(BoardImage, ShowsItsCanvasOneForOne)
{
    BoardImage widget;
    // One pixel of the form shows beyond the picture each way (see BoardImage).
    EXPECT_EQ(widget.size(), QSize(BoardCanvas::Side + 1, BoardCanvas::Side + 1));
    EXPECT_EQ(widget.Canvas().Image().size(), QSize(BoardCanvas::Side, BoardCanvas::Side));
    EXPECT_TRUE(widget.hasMouseTracking());
    // A fresh bitmap is white until painted.
    QImage white(BoardCanvas::Side, BoardCanvas::Side, widget.Canvas().Image().format());
    white.fill(clWhite);
    EXPECT_EQ(widget.Canvas().Image(), white);

    widget.PaintBoard();
    widget.PaintDisc(Green, 3, 3);
    widget.PaintMarker(White, 4, 5);
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(0, 0, BoardCanvas::Side, BoardCanvas::Side), widget.Canvas().Image());
}

struct MouseCase {
    const char* name;
    QEvent::Type type;
    QPointF position;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    bool pressed;  // otherwise a move
    QPoint reported;
};

void PrintTo(const MouseCase& mouse, std::ostream* out)
{
    *out << mouse.name;
}

class MouseSignals : public testing::TestWithParam<MouseCase> {};

TEST_P(MouseSignals, ReportImagePixels)
{
    const MouseCase& c = GetParam();
    BoardImage widget;
    QSignalSpy pressed(&widget, &BoardImage::pressed);
    QSignalSpy moved(&widget, &BoardImage::moved);

    QMouseEvent event(c.type, c.position, widget.mapToGlobal(c.position), c.button, c.held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);

    QSignalSpy& expected = c.pressed ? pressed : moved;
    const QSignalSpy& silent = c.pressed ? moved : pressed;
    ASSERT_EQ(expected.count(), 1);
    EXPECT_EQ(expected.at(0).at(0).toPoint(), c.reported);
    EXPECT_EQ(silent.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Events, MouseSignals,
    testing::Values(
        MouseCase{"LeftPress", QEvent::MouseButtonPress, {57, 98}, Qt::LeftButton, Qt::LeftButton, true, {57, 98}},
        MouseCase{"RightPress", QEvent::MouseButtonPress, {7, 402}, Qt::RightButton, Qt::RightButton, true, {7, 402}},
        MouseCase{"MiddlePressWhileGrabbed", QEvent::MouseButtonPress, {-4, 450}, Qt::MiddleButton,
                  Qt::LeftButton | Qt::MiddleButton, true, {-4, 450}},
        MouseCase{"SecondPressOfDoubleClick", QEvent::MouseButtonDblClick, {120, 130}, Qt::LeftButton,
                  Qt::LeftButton, true, {120, 130}},
        MouseCase{"FractionalPressFloors", QEvent::MouseButtonPress, {6.75, -0.25}, Qt::LeftButton, Qt::LeftButton,
                  true, {6, -1}},
        MouseCase{"HoverWithoutButton", QEvent::MouseMove, {200, 3}, Qt::NoButton, Qt::NoButton, false, {200, 3}},
        MouseCase{"DragOutsideTheImage", QEvent::MouseMove, {500, -30}, Qt::NoButton, Qt::LeftButton, false,
                  {500, -30}}),
    [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wixa

// The board image widget: it shows its picture one for one, and reports the
// mouse as the cell under it. On Qt's offscreen platform.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "board/board_canvas.h"
#include "board/board_image.h"
#include "rules.h"

namespace wixa {
namespace {

// Renders the widget through its own painting and cuts off the extra row and column at the right
// and bottom, leaving an image the size of the canvas. The fixed format matters because images in
// different formats do not compare equal.
QImage PictureShown(BoardImage& widget)
{
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shown.copy(0, 0, BoardCanvas::Side, BoardCanvas::Side);
}

TEST(BoardImage, ShowsItsCanvasOneForOne)
{
    BoardImage widget;
    // One pixel of the form shows beyond the picture each way (see BoardImage).
    EXPECT_EQ(widget.size(), QSize(BoardCanvas::Side + 1, BoardCanvas::Side + 1));
    // Without tracking, Qt sends move events only while a button is down, and hovering would go
    // unreported.
    EXPECT_TRUE(widget.hasMouseTracking());
    // A fresh bitmap is white until painted.
    const BoardCanvas fresh;
    EXPECT_EQ(PictureShown(widget), fresh.Image().convertToFormat(QImage::Format_RGB32));

    widget.PaintBoard();
    widget.PaintDisc(Green, 3, 3);
    widget.PaintMarker(White, 4, 5);
    // The same calls on a separate canvas give the expected picture, so this checks that the
    // widget passes them on and shows the result, not how shapes are drawn.
    BoardCanvas expected;
    expected.PaintBoard();
    expected.PaintDisc(Green, 3, 3);
    expected.PaintMarker(White, 4, 5);
    EXPECT_EQ(PictureShown(widget), expected.Image().convertToFormat(QImage::Format_RGB32));
}

// One mouse event and the signal it must cause. An empty reported cell does not mean silence: the
// signal is still expected, carrying no cell.
struct MouseCase {
    const char* name;
    QEvent::Type type;
    QPointF position;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    bool pressed;  // otherwise a move
    std::optional<CellPos> reported;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const MouseCase& mouse, std::ostream* out)
{
    *out << mouse.name;
}

class MouseSignals : public testing::TestWithParam<MouseCase> {};

TEST_P(MouseSignals, ReportTheCellUnderTheMouse)
{
    const MouseCase& c = GetParam();
    BoardImage widget;
    // Both spies have to be connected before the event is sent, as they record only later
    // emissions.
    QSignalSpy pressed(&widget, &BoardImage::pressed);
    QSignalSpy moved(&widget, &BoardImage::hovered);

    QMouseEvent event(c.type, c.position, widget.mapToGlobal(c.position), c.button, c.held, Qt::NoModifier);
    // sendEvent() delivers before it returns, so the counts can be read at once, and the widget
    // need not be shown.
    QApplication::sendEvent(&widget, &event);

    QSignalSpy& expected = c.pressed ? pressed : moved;
    const QSignalSpy& silent = c.pressed ? moved : pressed;
    // An assertion that ends the test, because at(0) below needs a recorded emission.
    ASSERT_EQ(expected.count(), 1);
    EXPECT_EQ(expected.at(0).at(0).value<std::optional<CellPos>>(), c.reported);
    EXPECT_EQ(silent.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Events, MouseSignals,
    testing::Values(
        MouseCase{"LeftPress", QEvent::MouseButtonPress, {57, 97}, Qt::LeftButton, Qt::LeftButton, true, CellPos{1, 1}},
        MouseCase{"RightPress", QEvent::MouseButtonPress, {7, 397}, Qt::RightButton, Qt::RightButton, true,
                  CellPos{0, 7}},
        MouseCase{"PressOnADeadBand", QEvent::MouseButtonPress, {57, 99}, Qt::LeftButton, Qt::LeftButton, true,
                  std::nullopt},
        MouseCase{"MiddlePressWhileGrabbed", QEvent::MouseButtonPress, {-4, 450}, Qt::MiddleButton,
                  Qt::LeftButton | Qt::MiddleButton, true, std::nullopt},
        MouseCase{"SecondPressOfDoubleClick", QEvent::MouseButtonDblClick, {120, 130}, Qt::LeftButton,
                  Qt::LeftButton, true, CellPos{2, 2}},
        MouseCase{"FractionalPressFloors", QEvent::MouseButtonPress, {7.75, 7.0}, Qt::LeftButton, Qt::LeftButton,
                  true, CellPos{0, 0}},
        MouseCase{"FractionalPressFloorsIntoADeadBand", QEvent::MouseButtonPress, {7.75, 6.99}, Qt::LeftButton,
                  Qt::LeftButton, true, std::nullopt},
        MouseCase{"HoverWithoutButton", QEvent::MouseMove, {200, 3}, Qt::NoButton, Qt::NoButton, false,
                  CellPos{3, 0}},
        MouseCase{"HoverJustAboveTheBoard", QEvent::MouseMove, {30, -0.25}, Qt::NoButton, Qt::NoButton, false,
                  std::nullopt},
        MouseCase{"HoverOnAGridLine", QEvent::MouseMove, {99, 152}, Qt::NoButton, Qt::NoButton, false,
                  CellPos{1, 2}},
        MouseCase{"DragOutsideTheImage", QEvent::MouseMove, {500, -30}, Qt::NoButton, Qt::LeftButton, false,
                  std::nullopt}),
    [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wixa

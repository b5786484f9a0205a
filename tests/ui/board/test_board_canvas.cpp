// Pixel tests of the board picture and the board image widget. Glyph shapes
// depend on the installed fonts, so text is checked by the colours found in
// regions, never by outlines.

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QString>
#include <QtMath>

#include <gtest/gtest.h>

#include "board/board_canvas.h"
#include "board/board_geometry.h"
#include "rules.h"

void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << "x " << rect.left() << ".." << rect.right() << ", y " << rect.top() << ".." << rect.bottom();
}

namespace wixa {
namespace {

constexpr int Pitch = CellPitch;

struct SideColours {
    QRgb outline;
    QRgb fill;
};

SideColours ColoursOf(int side)
{
    return side == Green ? SideColours{clWhite, clLime} : SideColours{clBlack, clWhite};
}

// Pixels strictly inside cell (column, row), clear of the 3-pixel grid lines.
QRect CellInterior(int column, int row)
{
    return QRect(QPoint(Pitch * column + 3, Pitch * row + 3),
                 QPoint(Pitch * column + 49, Pitch * row + 49));
}

bool OnGridLine(int coordinate)
{
    return coordinate % Pitch <= 2;  // lines centred on 50 * i + 1, 3 wide
}

// The smallest rectangle holding every pixel of `area` whose colour is one of
// `colours`; nothing when there is none.
std::optional<QRect> BoundsOf(const QImage& image, const QRect& area, std::initializer_list<QRgb> colours)
{
    std::optional<QRect> bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (std::find(colours.begin(), colours.end(), pixel) != colours.end()) {
                bounds = bounds ? bounds->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

int CountOf(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

QString Hex(QRgb colour)
{
    return QString::number(colour & RGB_MASK, 16).rightJustified(6, u'0');
}

// --- discs and markers ---------------------------------------------------

enum class Shape { Disc, Marker };

struct ShapeCase {
    const char* name;
    Shape shape;
    int side;
    int column;
    int row;
    // Expected pixel span, both ends inclusive.
    int left;
    int right;
    int top;
    int bottom;
};

void PrintTo(const ShapeCase& shape, std::ostream* out)
{
    *out << shape.name;
}

class ShapeSpans : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeSpans, CoverExactlyTheirBoxOutlinedAndFilledInTheSideColours)
{
    const ShapeCase& c = GetParam();
    const SideColours colours = ColoursOf(c.side);
    BoardCanvas canvas;
    canvas.PaintBoard();
    if (c.shape == Shape::Disc) {
        canvas.PaintDisc(c.side, c.column, c.row);
    } else {
        canvas.PaintMarker(c.side, c.column, c.row);
    }
    const QImage& image = canvas.Image();

    const std::optional<QRect> bounds =
        BoundsOf(image, CellInterior(c.column, c.row), {colours.outline, colours.fill});
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(*bounds, QRect(QPoint(c.left, c.top), QPoint(c.right, c.bottom)));

    const int middleX = (c.left + c.right) / 2;
    const int middleY = (c.top + c.bottom) / 2;
    for (const QPoint edge : {QPoint(c.left, middleY), QPoint(c.right, middleY),
                              QPoint(middleX, c.top), QPoint(middleX, c.bottom)}) {
        EXPECT_EQ(image.pixel(edge), colours.outline) << "outline at " << edge.x() << "," << edge.y();
    }
    EXPECT_EQ(image.pixel(middleX, middleY), colours.fill);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ShapeSpans,
    testing::Values(
        ShapeCase{"GreenDiscTopLeft", Shape::Disc, Green, 0, 0, 5, 47, 5, 47},
        ShapeCase{"WhiteDiscTopLeft", Shape::Disc, White, 0, 0, 5, 47, 5, 47},
        ShapeCase{"GreenDiscBottomRight", Shape::Disc, Green, 7, 7, 355, 397, 355, 397},
        ShapeCase{"WhiteDiscBottomRight", Shape::Disc, White, 7, 7, 355, 397, 355, 397},
        ShapeCase{"WhiteDiscColumn3Row5", Shape::Disc, White, 3, 5, 155, 197, 255, 297},
        ShapeCase{"GreenDiscColumn6Row1", Shape::Disc, Green, 6, 1, 305, 347, 55, 97},
        ShapeCase{"GreenMarkerColumn3Row5", Shape::Marker, Green, 3, 5, 170, 182, 270, 282},
        ShapeCase{"WhiteMarkerColumn3Row5", Shape::Marker, White, 3, 5, 170, 182, 270, 282},
        ShapeCase{"WhiteMarkerTopLeft", Shape::Marker, White, 0, 0, 20, 32, 20, 32},
        ShapeCase{"GreenMarkerBottomRight", Shape::Marker, Green, 7, 7, 370, 382, 370, 382},
        ShapeCase{"WhiteMarkerColumn0Row7", Shape::Marker, White, 0, 7, 20, 32, 370, 382}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(BoardCanvas, DiscPaintedLaterCoversTheMarker)
{
    for (const int side : {Green, White}) {
        BoardCanvas canvas;
        canvas.PaintBoard();
        canvas.PaintMarker(side, 3, 5);
        canvas.PaintDisc(-side, 3, 5);
        const QRect markerBox(QPoint(170, 270), QPoint(182, 282));
        EXPECT_EQ(CountOf(canvas.Image(), markerBox, ColoursOf(-side).fill), markerBox.width() * markerBox.height())
            << "marker of side " << side;
    }
}

// --- the board -------------------------------------------------------------

TEST(BoardCanvas, BoardCoversEverythingWithBlueAndAThreePixelGrid)
{
    BoardCanvas canvas;
    // Whatever was on the bitmap, and whatever the canvas state was left at,
    // the board starts over.
    canvas.PaintSplash();
    canvas.PaintDisc(Green, 2, 2);
    canvas.PaintMarker(White, 6, 6);
    canvas.PaintBoard();
    const QImage& image = canvas.Image();

    for (int i = 0; i <= BoardSize; ++i) {
        const int centre = Pitch * i + 1;
        for (int along = 0; along < BoardCanvas::Side; ++along) {
            for (const int across : {centre - 1, centre, centre + 1}) {
                if (across < 0 || across >= BoardCanvas::Side) {
                    continue;
                }
                ASSERT_EQ(image.pixel(along, across), clBlack) << "horizontal line at " << along << "," << across;
                ASSERT_EQ(image.pixel(across, along), clBlack) << "vertical line at " << across << "," << along;
            }
        }
    }
    int black = 0;
    for (int y = 0; y < BoardCanvas::Side; ++y) {
        for (int x = 0; x < BoardCanvas::Side; ++x) {
            const QRgb pixel = image.pixel(x, y);
            black += pixel == clBlack ? 1 : 0;
            ASSERT_TRUE(pixel == clBlue || pixel == clNavy || pixel == clBlack)
                << "stray colour " << Hex(pixel).toStdString() << " at " << x << "," << y;
        }
    }
    // Nine lines each way, three pixels wide, crossing in 81 squares of 9.
    EXPECT_EQ(black, 2 * 9 * 3 * BoardCanvas::Side - 81 * 9);
    EXPECT_EQ(image.pixel(25, 25), clBlue);
}

TEST(BoardCanvas, WatermarkIsNavyTextHangingFromItsTopLeftCorner)
{
    BoardCanvas canvas;
    canvas.PaintDisc(Green, 0, 0);  // leaves a lime brush and a white pen behind
    canvas.PaintBoard();
    const QImage& image = canvas.Image();

    const std::optional<QRect> ink = BoundsOf(image, image.rect(), {clNavy});
    ASSERT_TRUE(ink.has_value());
    // "WIXA" at (0, 110) in a 160-pixel font: it starts at the left edge and
    // hangs below y = 110 (a baseline at 110 would put it above), with capitals
    // well over half the font size tall; the line runs out past the right edge.
    EXPECT_GE(ink->top(), 110);
    EXPECT_LT(ink->top(), 110 + 80);
    EXPECT_LT(ink->bottom(), 110 + 240);
    EXPECT_LT(ink->left(), 20);
    EXPECT_GE(ink->height(), 96);
    EXPECT_GT(ink->right(), 300);

    // Everywhere off the grid and outside the ink's rows the board is plain
    // blue: the text box's background is the blue brush, not the stale lime.
    for (int y = 0; y < BoardCanvas::Side; ++y) {
        for (int x = 0; x < BoardCanvas::Side; ++x) {
            if (OnGridLine(x) || OnGridLine(y) || ink->contains(x, y)) {
                continue;
            }
            ASSERT_EQ(image.pixel(x, y), clBlue) << "at " << x << "," << y;
        }
    }
}

// --- the splash ------------------------------------------------------------

struct SplashCell {
    const char* text;
    int column;
    int row;
    QRgb colour;
};

constexpr std::array<SplashCell, 8> SplashCells{{
    {"W", 2, 3, clLime},
    {"I", 3, 3, clWhite},
    {"X", 4, 3, clLime},
    {"A", 5, 3, clWhite},
    {"ヌ", 2, 4, clWhite},
    {"ポ", 3, 4, clLime},
    {"カ", 4, 4, clWhite},
    {"ミ", 5, 4, clLime},
}};

TEST(BoardCanvas, SplashSpellsTheTitleOnTheMiddleCellsWithoutWatermark)
{
    BoardCanvas canvas;
    canvas.PaintBoard();
    canvas.PaintDisc(White, 3, 3);  // the splash must paint over a game
    canvas.PaintMarker(Green, 4, 4);
    canvas.PaintSplash();
    const QImage& image = canvas.Image();

    EXPECT_EQ(CountOf(image, image.rect(), clNavy), 0) << "a watermark on the splash";
    // The grid is whole, but for where a tall face's text boxes may reach.
    const QRect letterBoxes(QPoint(110, 154), QPoint(310, 260));
    for (int y = 0; y < BoardCanvas::Side; ++y) {
        for (int x = 0; x < BoardCanvas::Side; ++x) {
            if ((OnGridLine(x) || OnGridLine(y)) && !letterBoxes.contains(x, y)) {
                ASSERT_EQ(image.pixel(x, y), clBlack) << "grid at " << x << "," << y;
            }
        }
    }
    std::vector<QImage> kana;
    for (int column = 0; column < BoardSize; ++column) {
        for (int row = 0; row < BoardSize; ++row) {
            const QRect cell = CellInterior(column, row);
            const auto letter = std::find_if(SplashCells.begin(), SplashCells.end(), [&](const SplashCell& s) {
                return s.column == column && s.row == row;
            });
            if (letter == SplashCells.end()) {
                EXPECT_EQ(CountOf(image, cell, clBlue), cell.width() * cell.height())
                    << "cell " << column << "," << row << " is not plain blue";
                continue;
            }
            const QRgb other = letter->colour == clLime ? clWhite : clLime;
            const int inked = CountOf(image, cell, letter->colour);
            EXPECT_GT(inked, 30) << letter->text;
            EXPECT_EQ(inked + CountOf(image, cell, clBlue), cell.width() * cell.height())
                << letter->text << " has pixels of another colour";
            EXPECT_EQ(CountOf(image, cell, other), 0) << letter->text;
            if (letter->row == 4) {
                kana.push_back(image.copy(cell));
            }
        }
    }
    // A face without Japanese glyphs would draw four identical boxes.
    for (std::size_t a = 0; a < kana.size(); ++a) {
        for (std::size_t b = a + 1; b < kana.size(); ++b) {
            EXPECT_NE(kana[a], kana[b]) << "kana " << a << " and " << b << " look alike";
        }
    }
}

// Pictures for a person to look at; the build folder keeps them.
TEST(BoardCanvas, WritesThePicturesForReview)
{
    BoardCanvas splash;
    splash.PaintSplash();
    EXPECT_TRUE(splash.Image().save(QStringLiteral(WIXA_PICTURE_DIR "/board_splash.png")));

    BoardCanvas game;
    game.PaintBoard();
    constexpr std::array<std::array<int, 3>, 9> discs{{
        {Green, 3, 3}, {White, 4, 3}, {White, 3, 4}, {Green, 4, 4}, {Green, 2, 3},
        {White, 2, 2}, {Green, 5, 5}, {White, 0, 0}, {Green, 7, 7},
    }};
    for (const auto& [side, column, row] : discs) {
        game.PaintDisc(side, column, row);
    }
    game.PaintMarker(White, 5, 2);
    EXPECT_TRUE(game.Image().save(QStringLiteral(WIXA_PICTURE_DIR "/board_midgame.png")));
}

// --- the picture at a device pixel ratio ---------------------------------

// A mid-game picture: the grid, the border, discs of both sides in the top
// row and a marker; rows and columns 1 to 6 hold no shape.
void PaintMidgame(BoardCanvas& canvas)
{
    canvas.PaintBoard();
    canvas.PaintDisc(Green, 0, 0);
    canvas.PaintDisc(White, 7, 0);
    canvas.PaintMarker(White, 3, 0);
}

bool OnDeviceLine(int device, qreal ratio)
{
    for (int i = 0; i <= BoardSize; ++i)
        if (device >= DeviceEdge(Pitch * i, ratio) && device < DeviceEdge(Pitch * i + 3, ratio))
            return true;
    return false;
}

class DevicePicture : public testing::TestWithParam<qreal> {};

// Every line and border covers exactly the device pixels of its three
// design pixels, ceil(e * ratio) for each edge e, up to the picture's last
// device pixel.
TEST_P(DevicePicture, LinesAndBordersAreSpansOfDevicePixels)
{
    const qreal ratio = GetParam();
    BoardCanvas canvas(ratio);
    PaintMidgame(canvas);
    const QImage& image = canvas.Image();
    ASSERT_EQ(image.size(), QSize(DeviceEdge(BoardCanvas::Side, ratio), DeviceEdge(BoardCanvas::Side, ratio)));
    const int across = DeviceEdge(75, ratio);  // the middle of row 1 and of column 1: no shapes there
    for (int d = 0; d < image.width(); ++d) {
        const bool line = OnDeviceLine(d, ratio);
        ASSERT_EQ(image.pixel(d, across) == clBlack, line) << "device column " << d << " at " << ratio;
        ASSERT_EQ(image.pixel(across, d) == clBlack, line) << "device row " << d << " at " << ratio;
    }
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), clBlack);
}

// Discs and markers are aliased shapes inside their cells' device spans,
// and the whole picture holds only its own colours.
TEST_P(DevicePicture, ShapesFillTheirBoxesInThePicturesOwnColours)
{
    const qreal ratio = GetParam();
    BoardCanvas canvas(ratio);
    PaintMidgame(canvas);
    const QImage& image = canvas.Image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, y);
            ASSERT_TRUE(colour == clBlack || colour == clBlue || colour == clNavy || colour == clLime ||
                        colour == clWhite)
                << "device " << x << "," << y << " at " << ratio;
        }
    struct Shape {
        CellPos cell;
        QRect design;
        std::initializer_list<QRgb> colours;
    };
    const Shape shapes[] = {
        {{0, 0}, QRect(DiscNear, DiscNear, DiscFar - DiscNear, DiscFar - DiscNear), {clLime, clWhite}},
        {{7, 0}, QRect(350 + DiscNear, DiscNear, DiscFar - DiscNear, DiscFar - DiscNear), {clBlack, clWhite}},
        {{3, 0}, QRect(150 + MarkerNear, MarkerNear, MarkerFar - MarkerNear, MarkerFar - MarkerNear),
         {clBlack, clWhite}},
    };
    for (const Shape& shape : shapes) {
        const QRect inside = DeviceRect(CellInterior(shape.cell.column, shape.cell.row), ratio);
        EXPECT_EQ(BoundsOf(image, inside, shape.colours), DeviceRect(shape.design, ratio))
            << "cell " << shape.cell.column << "," << shape.cell.row << " at " << ratio;
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, DevicePicture, testing::Values(1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 3.0),
                         [](const testing::TestParamInfo<qreal>& info) {
                             std::string name = "At" + std::to_string(int(info.param * 100));
                             return name;
                         });

// Painted at the device size, letters and disc rims have detail finer than
// the design pixel: at 2, a picture blown up from 1x would be all 2 x 2
// blocks of one colour.
TEST(DevicePicture, IsSharperThanTheDesignPictureBlownUp)
{
    const auto mixedBlocks = [](const QImage& image, const QRect& area) {
        int mixed = 0;
        for (int y = area.top(); y < area.bottom(); y += 2)
            for (int x = area.left(); x < area.right(); x += 2) {
                const QRgb first = image.pixel(x, y);
                mixed += image.pixel(x + 1, y) != first || image.pixel(x, y + 1) != first ||
                         image.pixel(x + 1, y + 1) != first;
            }
        return mixed;
    };
    BoardCanvas title(2.0);
    title.PaintSplash();
    EXPECT_GT(mixedBlocks(title.Image(), DeviceRect(QRect(103, 153, 200, 96), 2.0)), 20) << "the title letters";
    BoardCanvas board(2.0);
    PaintMidgame(board);
    EXPECT_GT(mixedBlocks(board.Image(), DeviceRect(QRect(4, 4, 46, 46), 2.0)), 20) << "a disc's rim";
    EXPECT_GT(mixedBlocks(board.Image(), DeviceRect(QRect(4, 110, 396, 160), 2.0)), 20) << "the watermark";
}

}  // namespace
}  // namespace wixa

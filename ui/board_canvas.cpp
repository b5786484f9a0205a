#include "board_canvas.h"

#include <array>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "rules.h"

namespace wixa {

namespace {

constexpr int CellPitch = 50;
constexpr int GridOffset = 1;  // grid lines are centred on 50 * i + 1
constexpr int GridPenWidth = 3;
constexpr int ShapePenWidth = 1;

// Insets of the disc and marker bounding boxes from the cell's 50 * column
// corner, right and bottom edges excluded: a disc 43 pixels across, a marker 13.
constexpr int DiscNear = 5;
constexpr int DiscFar = 48;
constexpr int MarkerNear = 20;
constexpr int MarkerFar = 33;

constexpr QPoint WatermarkAt{0, 110};
constexpr int WatermarkPoints = 120;
constexpr int SplashPoints = 30;

// Font sizes are in points as the board was designed at 96 pixels per inch;
// giving Qt pixel sizes keeps the picture the same on every screen.
constexpr int DesignDotsPerInch = 96;
constexpr int PointsPerInch = 72;

constexpr int PixelsForPoints(int points)
{
    return (points * DesignDotsPerInch + PointsPerInch / 2) / PointsPerInch;
}

struct SideColours {
    QRgb pen;
    QRgb brush;
};

SideColours ColoursOf(int side)
{
    Q_ASSERT(side == Green || side == White);
    return side == Green ? SideColours{clWhite, clLime} : SideColours{clBlack, clWhite};
}

struct SplashLetter {
    QString text;
    QPoint topLeft;
};

}  // namespace

BoardCanvas::BoardCanvas()
    : image_(Side, Side, QImage::Format_RGB32)
{
    image_.fill(clWhite);
}

const QImage& BoardCanvas::Image() const
{
    return image_;
}

void BoardCanvas::PaintBoard()
{
    QPainter painter(&image_);
    brushColor_ = clBlue;
    FillRect(painter, 0, 0, Side, Side);
    fontPoints_ = WatermarkPoints;
    fontColor_ = clNavy;
    TextOut(painter, WatermarkAt, QStringLiteral("WIXA"));
    PaintGrid(painter);
}

void BoardCanvas::PaintDisc(int side, int column, int row)
{
    const int left = CellPitch * column;
    const int top = CellPitch * row;
    PaintSideEllipse(side, left + DiscNear, top + DiscNear, left + DiscFar, top + DiscFar);
}

void BoardCanvas::PaintMarker(int side, int column, int row)
{
    const int left = CellPitch * column;
    const int top = CellPitch * row;
    PaintSideEllipse(side, left + MarkerNear, top + MarkerNear, left + MarkerFar, top + MarkerFar);
}

void BoardCanvas::PaintSplash()
{
    // The title one character per cell in the middle of rows 3 and 4, coloured
    // like discs on a checkerboard: row 3 reads "WIXA", row 4 "ヌポカミ".
    static const std::array<SplashLetter, 4> limeLetters{{
        {QStringLiteral("W"), {110, 154}},
        {QStringLiteral("X"), {210, 154}},
        {QStringLiteral("ポ"), {160, 204}},
        {QStringLiteral("ミ"), {260, 204}},
    }};
    static const std::array<SplashLetter, 4> whiteLetters{{
        {QStringLiteral("I"), {160, 154}},
        {QStringLiteral("A"), {260, 154}},
        {QStringLiteral("ヌ"), {110, 204}},
        {QStringLiteral("カ"), {210, 204}},
    }};

    QPainter painter(&image_);
    brushColor_ = clBlue;
    FillRect(painter, 0, 0, Side, Side);
    PaintGrid(painter);
    fontPoints_ = SplashPoints;
    fontColor_ = clLime;
    for (const SplashLetter& letter : limeLetters) {
        TextOut(painter, letter.topLeft, letter.text);
    }
    fontColor_ = clWhite;
    for (const SplashLetter& letter : whiteLetters) {
        TextOut(painter, letter.topLeft, letter.text);
    }
}

void BoardCanvas::PaintGrid(QPainter& painter)
{
    penWidth_ = GridPenWidth;
    penColor_ = clBlack;
    for (int i = 0; i <= BoardSize; ++i) {
        const int centre = CellPitch * i + GridOffset;
        Line(painter, {0, centre}, {Side, centre});
        Line(painter, {centre, 0}, {centre, Side});
    }
}

void BoardCanvas::PaintSideEllipse(int side, int left, int top, int right, int bottom)
{
    const SideColours colours = ColoursOf(side);
    QPainter painter(&image_);
    penWidth_ = ShapePenWidth;
    penColor_ = colours.pen;
    brushColor_ = colours.brush;
    Ellipse(painter, left, top, right, bottom);
}

void BoardCanvas::FillRect(QPainter& painter, int left, int top, int right, int bottom) const
{
    painter.fillRect(QRect(left, top, right - left, bottom - top), brushColor_);
}

void BoardCanvas::Line(QPainter& painter, QPoint from, QPoint to) const
{
    // Flat caps stop the line at its end point, which the classic canvas
    // leaves undrawn.
    painter.setPen(QPen(penColor_, penWidth_, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
}

void BoardCanvas::Ellipse(QPainter& painter, int left, int top, int right, int bottom) const
{
    painter.setPen(QPen(penColor_, penWidth_));
    painter.setBrush(brushColor_);
    // The pen is centred on the path, so the path runs half a pen width
    // inside the box; the outline's outer edge then meets the box exactly.
    const qreal inset = penWidth_ / 2.0;
    painter.drawEllipse(QRectF(left + inset, top + inset, right - left - penWidth_, bottom - top - penWidth_));
}

void BoardCanvas::TextOut(QPainter& painter, QPoint topLeft, const QString& text) const
{
    // The canvas keeps the application's default face; glyphs it lacks come
    // from Qt's per-glyph fallback. Aliased like the rest of the picture, so
    // every pixel is one of the named colours.
    QFont font;
    font.setPixelSize(PixelsForPoints(fontPoints_));
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font, painter.device());

    // The point is the text's top-left corner, and the text stands on an
    // opaque box in the current brush colour.
    painter.fillRect(QRect(topLeft, QSize(metrics.horizontalAdvance(text), metrics.height())),
                     brushColor_);
    painter.setFont(font);
    painter.setPen(fontColor_);
    painter.drawText(topLeft + QPoint(0, metrics.ascent()), text);
}

}  // namespace wixa

#include "board/board_canvas.h"

#include <algorithm>
#include <array>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QtMath>

#include "rules.h"

namespace wixa {

namespace {

constexpr int GridPenWidth = LineWidth;
constexpr int ShapePenWidth = 1;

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

BoardCanvas::BoardCanvas(qreal ratio)
    : ratio_(ratio), image_(DeviceEdge(Side, ratio), DeviceEdge(Side, ratio), QImage::Format_RGB32)
{
    Clear();
}

void BoardCanvas::Clear()
{
    image_.fill(clWhite);
}

BoardCanvas::BoardCanvas(qreal ratio, uchar* memory)
    : ratio_(ratio),
      image_(memory, DeviceEdge(Side, ratio), DeviceEdge(Side, ratio), DeviceEdge(Side, ratio) * 4,
             QImage::Format_RGB32)
{
}

qsizetype BoardCanvas::BytesFor(qreal ratio)
{
    const qsizetype side = DeviceEdge(Side, ratio);
    return side * side * 4;
}

int BoardCanvas::D(int edge) const
{
    return DeviceEdge(edge, ratio_);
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
    // Its opaque box would be the blue just filled, nearly the whole board.
    TextOut(painter, WatermarkAt, QStringLiteral("WIXA"), NoBox);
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
        const int centre = CellPitch * i + LineOffset;
        Line(painter, {0, centre}, {Side, centre});
        Line(painter, {centre, 0}, {centre, Side});
    }
}

void BoardCanvas::PaintSideEllipse(int side, int left, int top, int right, int bottom)
{
    const SideColours colours = ColoursOf(side);
    penWidth_ = ShapePenWidth;
    penColor_ = colours.pen;
    brushColor_ = colours.brush;
    if (ratio_ == 1.0) {
        QPainter painter(&image_);
        Ellipse(painter, left, top, right, bottom);
        return;
    }
    const QSize size(D(right) - D(left), D(bottom) - D(top));
    const Sprite& sprite = EllipseSprite(side, size);
    if (sprite.rows.empty()) {
        QPainter(&image_).drawImage(D(left), D(top), sprite.image);
        return;
    }
    CopySprite(sprite, QPoint(D(left), D(top)));
}

// Each row's opaque run copied straight into the picture: an opaque
// premultiplied pixel has the bits of the same colour in RGB32.
void BoardCanvas::CopySprite(const Sprite& sprite, QPoint at)
{
    const QRect inside = QRect(at, sprite.size).intersected(image_.rect());
    // The rows by their stride, not scanLine(): that asks for a detach on
    // every row, which costs more than a disc's short rows themselves.
    uchar* const picture = image_.bits();
    const qsizetype pictureStride = image_.bytesPerLine();
    const uchar* const drawn = sprite.image.constBits();
    const qsizetype drawnStride = sprite.image.bytesPerLine();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto [first, last] = sprite.rows[y - at.y()];
        const int from = std::max(at.x() + first, inside.left());
        const int to = std::min(at.x() + last, inside.right());
        if (from > to)
            continue;
        const auto* source = reinterpret_cast<const QRgb*>(drawn + (y - at.y()) * drawnStride) + (from - at.x());
        auto* target = reinterpret_cast<QRgb*>(picture + y * pictureStride) + from;
        std::copy(source, source + (to - from + 1), target);
    }
}

// The side's ellipse of a device size, drawn as Ellipse() draws it, on
// transparency: the ellipse's box moved to the origin by whole device
// pixels, so every pixel is decided as it would be in place.
const BoardCanvas::Sprite& BoardCanvas::EllipseSprite(int side, QSize size)
{
    for (const Sprite& sprite : sprites_) {
        if (sprite.side == side && sprite.size == size)
            return sprite;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        EllipseIn(painter, image.rect());
    }
    std::vector<std::pair<int, int>> rows;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && qAlpha(line[first]) == 0)
            ++first;
        int last = image.width() - 1;
        while (last >= first && qAlpha(line[last]) == 0)
            --last;
        const bool solid = std::all_of(line + first, line + last + 1, [](QRgb pixel) { return qAlpha(pixel) == 255; });
        if (!solid) {
            rows.clear();
            break;
        }
        rows.emplace_back(first, last);
    }
    sprites_.push_back({side, size, std::move(image), std::move(rows)});
    return sprites_.back();
}

void BoardCanvas::FillRect(QPainter& painter, int left, int top, int right, int bottom) const
{
    painter.fillRect(QRect(D(left), D(top), D(right) - D(left), D(bottom) - D(top)), brushColor_);
}

void BoardCanvas::Line(QPainter& painter, QPoint from, QPoint to) const
{
    // The board's lines run across or down it: a line of width w centred on
    // c covers c - w / 2 up to the end point, which the classic canvas
    // leaves undrawn, as one span of device pixels each way.
    Q_ASSERT(from.x() == to.x() || from.y() == to.y());
    const int near = penWidth_ / 2;
    const int far = penWidth_ - near;
    QRect span;
    if (from.y() == to.y())
        span = QRect(QPoint(D(std::min(from.x(), to.x())), D(from.y() - near)),
                     QPoint(D(std::max(from.x(), to.x())) - 1, D(from.y() + far) - 1));
    else
        span = QRect(QPoint(D(from.x() - near), D(std::min(from.y(), to.y()))),
                     QPoint(D(from.x() + far) - 1, D(std::max(from.y(), to.y())) - 1));
    painter.fillRect(span, penColor_);
}

void BoardCanvas::Ellipse(QPainter& painter, int left, int top, int right, int bottom) const
{
    EllipseIn(painter, QRect(QPoint(D(left), D(top)), QPoint(D(right) - 1, D(bottom) - 1)));
}

// The ellipse filling a box of device pixels.
void BoardCanvas::EllipseIn(QPainter& painter, const QRect& box) const
{
    // The outline keeps its design width in device pixels, at least one.
    const int penWidth = std::max(1, qRound(penWidth_ * ratio_));
    painter.setPen(QPen(penColor_, penWidth));
    painter.setBrush(brushColor_);
    // The pen is centred on the path, so the path runs half a pen width
    // inside the box; the outline's outer edge then meets the box exactly.
    const qreal inset = penWidth / 2.0;
    painter.drawEllipse(QRectF(box.left() + inset, box.top() + inset, box.width() - penWidth, box.height() - penWidth));
}

void BoardCanvas::TextOut(QPainter& painter, QPoint topLeft, const QString& text, Box box) const
{
    // The canvas keeps the application's default face; glyphs it lacks come
    // from Qt's per-glyph fallback. Aliased like the rest of the picture, so
    // every pixel is one of the named colours. At a device ratio the face is drawn at the device size, sharp, and
    // kept to the device pixels of the box it has in the design picture.
    QFont design;
    design.setPixelSize(PixelsForPoints(fontPoints_));
    design.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics designMetrics(design, painter.device());
    const QRect place = DeviceRect(
        QRect(topLeft, QSize(designMetrics.horizontalAdvance(text), designMetrics.height())), ratio_);
    QFont font = design;
    font.setPixelSize(std::max(1, qRound(PixelsForPoints(fontPoints_) * ratio_)));
    const QFontMetrics metrics(font, painter.device());

    // The point is the text's top-left corner, and the text stands on an
    // opaque box in the current brush colour. The design picture is as it
    // always was; a scaled one keeps the text within its box's pixels.
    painter.save();
    if (ratio_ != 1.0)
        painter.setClipRect(place);
    if (box == OpaqueBox)
        painter.fillRect(QRect(place.topLeft(), QSize(metrics.horizontalAdvance(text), metrics.height())),
                         brushColor_);
    painter.setFont(font);
    painter.setPen(fontColor_);
    painter.drawText(place.topLeft() + QPoint(0, metrics.ascent()), text);
    painter.restore();
}

}  // namespace wixa

#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

#include <utility>
#include <vector>

#include "board/board_geometry.h"

class QPainter;

namespace wixa {

// The canvas colours by their classic names.
constexpr QRgb clBlack = qRgb(0, 0, 0);
constexpr QRgb clWhite = qRgb(255, 255, 255);
constexpr QRgb clBlue = qRgb(0, 0, 255);
constexpr QRgb clLime = qRgb(0, 255, 0);
constexpr QRgb clNavy = qRgb(0, 0, 128);

// The board picture: a 403 x 403 bitmap and the canvas state that persists
// between drawing calls (pen colour and width, brush colour, font size and
// colour). The board's picture (board_picture.h) owns one at the design
// size and one at the ratio it is shown at, the screen's ratio times the
// form's scale; the game flow reaches them through the
// window's BoardView. Every operation sets the state it relies on before
// drawing, so what one call leaves behind never changes what the next draws.
//
// A canvas made for a device pixel ratio paints the same picture at the
// screen's own resolution: every design edge e on device pixel ceil(e * ratio)
// (board_geometry.h), lines and borders as spans of device pixels, discs and
// markers aliased inside their cells' spans, text at the device size. At 1
// it is the design picture itself.
class BoardCanvas {
public:
    static constexpr int Side = BoardSide;  // design pixels: 8 cells of 50 plus a 3-pixel line

    explicit BoardCanvas(qreal ratio = 1.0);
    // A canvas painted on memory the caller keeps for it, at least
    // BytesFor(ratio) long and alive as long as the canvas, and left as it
    // is: for a picture painted whole before anyone looks at it, painted
    // again at each new size of a window being dragged, where fresh memory
    // of that size costs more to touch than to paint.
    BoardCanvas(qreal ratio, uchar* memory);
    static qsizetype BytesFor(qreal ratio);
    qreal Ratio() const { return ratio_; }

    void PaintBoard();
    void PaintDisc(int side, int column, int row);
    void PaintMarker(int side, int column, int row);
    void PaintSplash();
    // White all over, as a new canvas is.
    void Clear();

    const QImage& Image() const;

private:
    // The classic canvas primitives. Rectangles are (left, top, right, bottom)
    // with the right and bottom edges excluded.
    void FillRect(QPainter& painter, int left, int top, int right, int bottom) const;
    void Line(QPainter& painter, QPoint from, QPoint to) const;
    void Ellipse(QPainter& painter, int left, int top, int right, int bottom) const;
    void EllipseIn(QPainter& painter, const QRect& box) const;
    enum Box { OpaqueBox, NoBox };
    void TextOut(QPainter& painter, QPoint topLeft, const QString& text, Box box = OpaqueBox) const;
    int D(int edge) const;

    void PaintGrid(QPainter& painter);
    void PaintSideEllipse(int side, int left, int top, int right, int bottom);

    qreal ratio_;
    QImage image_;
    QColor penColor_{clBlack};
    int penWidth_ = 1;
    QColor brushColor_{clWhite};
    int fontPoints_ = 9;
    QColor fontColor_{clBlack};

    // On a scaled canvas a disc or marker is large, and rasterising its
    // outline and fill for each cell costs more than copying it: each
    // side's ellipse is drawn once per device size (cells differ by a pixel
    // at most) onto a transparent sprite, which lands on the same pixels
    // as drawing it in place, and copied from there.
    struct Sprite {
        int side;
        QSize size;
        QImage image;
        // Per row, the opaque pixels from first to last; empty when a row
        // has a gap or a partly transparent pixel, which aliased painting
        // never leaves, and the sprite is then blended instead.
        std::vector<std::pair<int, int>> rows;
    };
    const Sprite& EllipseSprite(int side, QSize size);
    void CopySprite(const Sprite& sprite, QPoint at);
    std::vector<Sprite> sprites_;
};

}  // namespace wixa

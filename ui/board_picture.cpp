#include "board_picture.h"

#include "rules.h"

namespace wixa {

void BoardPicture::PaintBoard()
{
    Paint({Painted::Kind::Board, Empty, 0, 0});
}

void BoardPicture::PaintDisc(int side, int column, int row)
{
    Paint({Painted::Kind::Disc, side, column, row});
}

void BoardPicture::PaintMarker(int side, int column, int row)
{
    Paint({Painted::Kind::Marker, side, column, row});
}

void BoardPicture::PaintSplash()
{
    Paint({Painted::Kind::Splash, Empty, 0, 0});
}

void BoardPicture::PaintOn(BoardCanvas& canvas, const Painted& painted)
{
    switch (painted.kind) {
    case Painted::Kind::Board: canvas.PaintBoard(); break;
    case Painted::Kind::Splash: canvas.PaintSplash(); break;
    case Painted::Kind::Disc: canvas.PaintDisc(painted.side, painted.column, painted.row); break;
    case Painted::Kind::Marker: canvas.PaintMarker(painted.side, painted.column, painted.row); break;
    }
}

// Paints on the design canvas and, where the screen is scaled, on the
// device canvas too, so a move costs one painting at either size.
void BoardPicture::Paint(const Painted& painted)
{
    // Painting the whole board covers everything painted before it.
    if (painted.kind == Painted::Kind::Board || painted.kind == Painted::Kind::Splash)
        painted_.clear();
    painted_.push_back(painted);
    PaintOn(canvas_, painted);
    if (device_)
        PaintOn(*device_, painted);
}

const QImage& BoardPicture::AtRatio(qreal ratio)
{
    if (ratio == 1.0)
        return canvas_.Image();
    if (!device_ || device_->Ratio() != ratio) {
        device_ = std::make_unique<BoardCanvas>(ratio);
        for (const Painted& painted : painted_)
            PaintOn(*device_, painted);
    }
    return device_->Image();
}

}  // namespace wixa

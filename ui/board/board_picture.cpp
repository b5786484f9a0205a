#include "board/board_picture.h"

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

bool BoardPicture::PaintsAll(const Painted& painted)
{
    return painted.kind == Painted::Kind::Board || painted.kind == Painted::Kind::Splash;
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

// Paints on each canvas that has been shown, so a move costs one painting
// at either size: the design canvas once it has been asked for, and the
// device canvas at the ratio the screen was last scaled by.
void BoardPicture::Paint(const Painted& painted)
{
    // Painting the whole board covers everything painted before it.
    if (PaintsAll(painted))
        painted_.clear();
    painted_.push_back(painted);
    if (designShown_)
        PaintOn(canvas_, painted);
    if (device_)
        PaintOn(*device_, painted);
}

const QImage& BoardPicture::AtRatio(qreal ratio)
{
    if (ratio == 1.0) {
        if (!designShown_) {
            // Painted from the record the first time it is shown: a scaled
            // screen never needs it. It starts on a white canvas.
            designShown_ = true;
            for (const Painted& painted : painted_)
                PaintOn(canvas_, painted);
        }
        return canvas_.Image();
    }
    if (!device_ || device_->Ratio() != ratio) {
        // A record that starts with the board painted whole covers every
        // pixel: the memory of an earlier size is painted over, not cleared
        // first. Any other starts on a white canvas, as the design's did.
        device_.reset();
        if (deviceMemory_.size() < size_t(BoardCanvas::BytesFor(ratio)))
            deviceMemory_.resize(BoardCanvas::BytesFor(ratio));
        device_ = std::make_unique<BoardCanvas>(ratio, deviceMemory_.data());
        if (painted_.empty() || !PaintsAll(painted_.front()))
            device_->Clear();
        for (const Painted& painted : painted_)
            PaintOn(*device_, painted);
    }
    return device_->Image();
}

}  // namespace wixa

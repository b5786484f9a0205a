#pragma once

#include <QImage>

#include <memory>
#include <vector>

#include "board/board_canvas.h"

namespace wixa {

// The board's picture at the design size and at the ratio it is shown at:
// the screen's device pixel ratio times the form's scale. It keeps a record
// of what was painted since the board was last painted whole, so that the
// picture at a new ratio (the window resized, which changes the scale, or
// moved to a screen of another ratio) is painted again from it, the same as
// had it been painted there from the start. BoardImage owns one and shows it.
class BoardPicture {
public:
    void PaintBoard();
    void PaintDisc(int side, int column, int row);
    void PaintMarker(int side, int column, int row);
    void PaintSplash();

    // The picture as it is shown at a ratio; at 1, the design picture.
    const QImage& AtRatio(qreal ratio);

private:
    // One painting call, kept to paint the picture again at another ratio.
    struct Painted {
        enum class Kind { Board, Splash, Disc, Marker } kind;
        int side;
        int column;
        int row;
    };
    void Paint(const Painted& painted);
    static void PaintOn(BoardCanvas& canvas, const Painted& painted);
    static bool PaintsAll(const Painted& painted);

    BoardCanvas canvas_;                   // at the design size, once shown
    bool designShown_ = false;
    std::vector<Painted> painted_;         // since the board was last painted whole
    std::unique_ptr<BoardCanvas> device_;  // at the screen's ratio, when that is not 1
    std::vector<uchar> deviceMemory_;      // the device canvas's pixels, kept across sizes
};

}  // namespace wixa

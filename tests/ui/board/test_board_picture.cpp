// The board's picture keeps what was painted on it, so the picture at a new
// device pixel ratio is the one painted there from the start. No widget.
#include <gtest/gtest.h>

#include "board/board_canvas.h"
#include "board/board_picture.h"
#include "rules.h"

namespace wixa {
namespace {

// Discs painted since the board was painted whole survive a change of
// ratio, as when the window moves to another screen: the picture at the new
// ratio is the one painted there from the start.
TEST(BoardPicture, KeepsWhatWasPaintedAcrossARatioChange)
{
    BoardPicture picture;
    picture.PaintSplash();
    picture.PaintBoard();
    picture.PaintDisc(Green, 3, 3);
    (void)picture.AtRatio(1.5);  // the screen's ratio until now
    picture.PaintDisc(White, 4, 3);
    picture.PaintMarker(Green, 5, 2);
    BoardCanvas expected(2.0);
    expected.PaintBoard();
    expected.PaintDisc(Green, 3, 3);
    expected.PaintDisc(White, 4, 3);
    expected.PaintMarker(Green, 5, 2);
    EXPECT_EQ(picture.AtRatio(2.0), expected.Image());
    // Painting the whole board again forgets what lay on the old one.
    picture.PaintBoard();
    BoardCanvas plain(2.0);
    plain.PaintBoard();
    EXPECT_EQ(picture.AtRatio(2.0), plain.Image());
    BoardCanvas design;
    design.PaintBoard();
    EXPECT_EQ(picture.AtRatio(1.0), design.Image());
}

// A window dragged through many sizes: each new scale paints the picture
// again over the memory of the last, and nothing of an earlier size shows,
// growing or shrinking, nor where no whole board was painted first.
TEST(BoardPicture, EachNewSizeIsPaintedAsIfFresh)
{
    BoardPicture picture;
    picture.PaintBoard();
    picture.PaintDisc(Green, 0, 0);
    picture.PaintDisc(White, 7, 7);
    picture.PaintMarker(White, 2, 5);
    for (const qreal ratio : {4.96, 1.37, 2.5, 1.25, 3.1}) {
        BoardCanvas fresh(ratio);
        fresh.PaintBoard();
        fresh.PaintDisc(Green, 0, 0);
        fresh.PaintDisc(White, 7, 7);
        fresh.PaintMarker(White, 2, 5);
        EXPECT_EQ(picture.AtRatio(ratio), fresh.Image()) << "at " << ratio;
    }
    BoardPicture discOnly;
    discOnly.PaintDisc(Green, 3, 3);
    BoardCanvas white(2.0);
    white.PaintDisc(Green, 3, 3);
    EXPECT_EQ(discOnly.AtRatio(2.0), white.Image());
}

// On a scaled screen the design picture is never painted; the first time it
// is shown (a window moved to a screen of ratio 1) it is the one painted
// there from the start, and from then on it follows each painting.
TEST(BoardPicture, TheDesignPictureIsPaintedWhenFirstShown)
{
    for (const bool wholeBoardFirst : {true, false}) {
        BoardPicture picture;
        BoardCanvas design;
        if (wholeBoardFirst) {
            picture.PaintBoard();
            design.PaintBoard();
        }
        picture.PaintDisc(Green, 3, 3);
        design.PaintDisc(Green, 3, 3);
        (void)picture.AtRatio(2.0);
        EXPECT_EQ(picture.AtRatio(1.0), design.Image()) << "whole board first: " << wholeBoardFirst;
        picture.PaintDisc(White, 4, 4);
        picture.PaintMarker(Green, 2, 4);
        design.PaintDisc(White, 4, 4);
        design.PaintMarker(Green, 2, 4);
        EXPECT_EQ(picture.AtRatio(1.0), design.Image()) << "whole board first: " << wholeBoardFirst;
    }
}

}  // namespace
}  // namespace wixa

// The board's picture keeps what was painted on it, so the picture at a new
// device pixel ratio is the one painted there from the start. No widget.
#include <gtest/gtest.h>

#include "board_canvas.h"
#include "board_picture.h"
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
    EXPECT_EQ(picture.AtRatio(1.0), picture.Canvas().Image());
}

}  // namespace
}  // namespace wixa

#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

namespace wixa {

// Opens the notice that the side to move must pass: a modal box over the
// game window with OK only, answered by a click or a tap, or by Return,
// Enter or Space even after a click on the game window behind it. Returns
// at once, with the box open: no event loop of its own runs until it is
// answered. `answered` runs once it has been, with the box hidden; once
// the box is gone, the game window is active again, with the focus where
// it was. At the form's `scale` its text and its OK button are that many
// times their designed size, as the form's own buttons are, so that on a
// phone or a tablet it reads and taps like them.
void OpenPassNotice(QWidget* window, qreal scale, std::function<void()> answered);

}  // namespace wixa

#pragma once

class QWidget;

namespace wixa {

// The notice that the side to move must pass: a modal box over the game
// window with OK only, closed by a click or by Return, Enter or Space even
// after a click on the game window behind it. Returns once it is closed;
// the game window is then active again, with the focus where it was.
void ShowPassNotice(QWidget* window);

}  // namespace wixa

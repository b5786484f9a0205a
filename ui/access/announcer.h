#pragma once

class QString;
class QWidget;

namespace wixa {

// Has a screen reader speak a text about the game (a move, a pass, the
// result). Qt 6.8 and later send it as an announcement from what has the
// focus, or from the source widget when nothing has; before that, as a
// notification of the source that shows itself, which screen readers speak
// as it appears. Nothing is made or sent unless an
// assistive technology is active.
void Announce(QWidget* source, const QString& text);

}  // namespace wixa

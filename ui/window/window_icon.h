#pragma once

#include <QIcon>

namespace wixa {

// The program's icon at every size rendered from its drawing, so the window
// system picks a sharp one for the title bar, the taskbar and the switcher
// at any scale. Each size is read from the resources when asked for and not
// kept: the window system copies what it needs once, and the program does
// not carry the large sizes in memory for its whole run.
QIcon WindowIcon();

}  // namespace wixa

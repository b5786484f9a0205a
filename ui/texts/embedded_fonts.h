#pragma once

namespace wixa {

// Registers the faces built into the program, if any, with Qt's font
// database. Only the web build brings one (packaging/web/web.cmake cuts it
// from IPA's proportional Gothic): a browser has none of the desktop's
// fonts. Called once, after the application object exists and before the
// first window is built, so every text is drawn with it from the start.
void RegisterEmbeddedFonts();

}  // namespace wixa

#pragma once

namespace wixa {

// The form's text fields (field.h) for screen readers: ordinary editable
// fields whose text is one run with no attributes, so a reader reads the
// whole of "13" instead of splitting it where Qt 6.4 reports empty
// attribute runs, and which answer every question about their text's
// characters, words and lines. The factory is installed at start-up.
void InstallFieldAccessibility();

}  // namespace wixa

#pragma once

class QLineEdit;

namespace wixa {

// The form's text fields for screen readers: ordinary editable fields whose
// text is one run with no attributes, so a reader reads the whole of "13"
// instead of splitting it where Qt 6.4 reports empty attribute runs. The
// factory is installed at start-up and answers for the form's fields only.
void InstallFieldAccessibility();

// Tab into a line edit selects its text, and a screen reader then reads it
// twice: the new selection, then the field. The form's fields take the
// focus from the keyboard without selecting, and are read once.
void TakeFocusWithoutSelecting(QLineEdit* field);

}  // namespace wixa

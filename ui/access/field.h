#pragma once

#include <QLineEdit>

class QFocusEvent;

namespace wixa {

// A text field of the form: an ordinary editable line edit that takes the
// keyboard focus without selecting its text. Tab into a plain line edit
// selects everything, and a screen reader then reads the field twice (the
// new selection, then the field); this one is read once. Screen readers
// meet it through its own accessible interface (field_accessible.h).
class Field : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace wixa

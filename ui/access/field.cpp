#include "access/field.h"

#include <QFocusEvent>

namespace wixa {

void Field::focusInEvent(QFocusEvent* event)
{
    // A line edit selects its text on a focus that came from the keyboard;
    // taken as a plain focus, it selects nothing.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason) {
        QLineEdit::focusInEvent(event);
        return;
    }
    QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
}

}  // namespace wixa

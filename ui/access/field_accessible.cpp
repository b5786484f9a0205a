/*
 * Lets an assistive technology read, select and edit the text of a Field. The installed factory is
 * called by Qt with a class name and an object, and wraps a match in a FieldAccessible. Reads go
 * straight to the line edit, while edits first check that it is not read-only; inserting and
 * deleting are both forms of replacing. Questions about characters, words and lines meet in one
 * helper, which passes the text and the caret to TextAround. Offsets count QChars, and an end
 * offset is exclusive.
 */
#include "access/field_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>

#include <utility>

#include "access/field.h"
#include "access/text_boundaries.h"

namespace wixa {

namespace {

// Keeps no copy of the text, caret or selection: each is asked of the widget at the call, so there
// is nothing here to keep in step with typing.
class FieldAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit FieldAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Field()->text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        // QLineEdit::setText works on a read-only field too, so the check has to be made here.
        if (t == QAccessible::Value && !Field()->isReadOnly())
            Field()->setText(text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Field()->isReadOnly();
        state.readOnly = Field()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // A caller gets a bare void*, so each cast must pick the matching base: with several
        // bases, their addresses within the object differ.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // With both characters of "13" selected, start is 0 and end is 0 + 2 = 2. With no
        // selection both stay 0.
        if (index == 0 && Field()->hasSelectedText()) {
            *start = Field()->selectionStart();
            *end = *start + int(Field()->selectedText().size());
        }
    }
    int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
    // A line edit has a single selection, so adding one replaces the one before.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            Field()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        // QLineEdit takes a length, not an end: 1 to 3 becomes start 1, length 2.
        if (index == 0)
            Field()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Field()->cursorPosition(); }
    void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
    QString text(int start, int end) const override { return Field()->text().mid(start, end - start); }
    int characterCount() const override { return int(Field()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QString text = Field()->text();
        // The offset just past the last character is a valid caret position but has no character,
        // so it gets an empty rectangle.
        if (offset < 0 || offset >= text.size())
            return QRect();
        const QFontMetrics metrics(Field()->font());
        const QRect contents = Field()->contentsRect();
        const int left = contents.left() + metrics.horizontalAdvance(text.left(offset));
        const QRect local(left, contents.top(), metrics.horizontalAdvance(text.at(offset)), contents.height());
        return QRect(Field()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Field()->cursorPositionAt(Field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    // Qt's defaults for these three can loop for good on a text that starts
    // without a word (" 7"), freezing the game; each is answered here by one
    // forward scan of the field's text.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return Answer(offset, type, TextStep::Before, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return Answer(offset, type, TextStep::At, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return Answer(offset, type, TextStep::After, start, end);
    }
    // The whole text is one run with no attributes.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return QString();
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        // The edit is made on a copy, then set whole: in "13", replacing 1 to 2 with "5" gives
        // "15". Setting the text also moves the caret to the end and clears the selection and the
        // undo history.
        if (!Field()->isReadOnly())
            Field()->setText(Field()->text().replace(start, end - start, text));
    }

private:
    // Inside this class the name Field means this method and hides the widget class. The cast
    // holds because the constructor takes a QLineEdit.
    QLineEdit* Field() const { return static_cast<QLineEdit*>(widget()); }
    QString Answer(int offset, QAccessible::TextBoundaryType type, TextStep step, int* start, int* end) const
    {
        // The caret goes along because offset -2 stands for it, as -1 does for the end of the
        // text. For words in " 7" the pieces start at 0 and 1, so At offset 1 gives "7" from 1 to
        // 2, and Before gives the space from 0 to 1.
        TextSpan span = TextAround(Field()->text(), offset, Field()->cursorPosition(), type, step);
        *start = span.start;
        *end = span.end;
        // A member of a local is not moved on return by itself; without the move the string would
        // be copied.
        return std::move(span.text);
    }
};

// Qt tries an object's own class name, then those of its bases, so a class derived from Field is
// matched too. Null leaves the object to other factories.
QAccessibleInterface* FieldFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String(Field::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new FieldAccessible(static_cast<Field*>(object));
}

}  // namespace

// Qt keeps the interface it has made for an object, so this must run before a field is first asked
// for its own.
void InstallFieldAccessibility()
{
    QAccessible::installFactory(FieldFactory);
}

}  // namespace wixa

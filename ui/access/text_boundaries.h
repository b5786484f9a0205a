#pragma once

#include <QAccessible>
#include <QString>

namespace wixa {

// A piece of a text and where it lies: start and end are offsets into the
// text, or both -1 when there is no such piece.
struct TextSpan {
    QString text;
    int start = -1;
    int end = -1;
};

enum class TextStep { Before, At, After };

// The character, word, sentence, line or paragraph at an offset of a text,
// or the one before or after it, as screen readers ask for them over
// AT-SPI. Offset -1 is the end of the text and -2 the caret; any other
// offset outside the text gets no piece. A word runs from its start to the
// next word's start, spaces and punctuation after it included; text before
// the first word is a piece of its own. Characters are whole graphemes, so
// a combining sequence or an emoji is never split.
//
// Qt's own answer walks a boundary finder back and forth and never returns
// when no word starts at the beginning (" 7"); this one only scans forward
// over the text once.
TextSpan TextAround(const QString& text, int offset, int caret, QAccessible::TextBoundaryType type, TextStep step);

}  // namespace wixa

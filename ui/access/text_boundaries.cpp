#include "access/text_boundaries.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace wixa {

namespace {

// Where each piece of the text starts, in order; the first at 0. An empty
// text has no pieces.
std::vector<int> PieceStarts(const QString& text, QAccessible::TextBoundaryType type)
{
    const int length = int(text.size());
    std::vector<int> starts;
    if (length == 0)
        return starts;
    starts.push_back(0);
    switch (type) {
    case QAccessible::CharBoundary:
    case QAccessible::SentenceBoundary: {
        // Only forward from the start: every step moves on, and past the
        // end the finder answers -1.
        QTextBoundaryFinder finder(
            type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme : QTextBoundaryFinder::Sentence, text);
        for (int position = int(finder.toNextBoundary()); position > starts.back() && position < length;
             position = int(finder.toNextBoundary()))
            starts.push_back(position);
        break;
    }
    case QAccessible::WordBoundary: {
        // A word is a run of letters and digits, with the marks that combine
        // with them; it starts where such a run begins.
        bool inWord = false;
        for (int index = 0; index < length;) {
            char32_t code = text.at(index).unicode();
            int size = 1;
            if (QChar::isHighSurrogate(code) && index + 1 < length && text.at(index + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
                size = 2;
            }
            const bool wordCharacter = QChar::isLetterOrNumber(code) || (inWord && QChar::isMark(code));
            if (wordCharacter && !inWord && index > 0)
                starts.push_back(index);
            inWord = wordCharacter;
            index += size;
        }
        break;
    }
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        for (int index = 0; index + 1 < length; ++index)
            if (text.at(index) == u'\n' || text.at(index) == QChar::ParagraphSeparator)
                starts.push_back(index + 1);
        break;
    default:  // no boundary: the whole text is one piece
        break;
    }
    return starts;
}

}  // namespace

TextSpan TextAround(const QString& text, int offset, int caret, QAccessible::TextBoundaryType type, TextStep step)
{
    const int length = int(text.size());
    if (offset == -1)
        offset = length;
    else if (offset == -2)
        offset = caret;
    if (offset < 0 || offset > length)
        return {};
    if (type == QAccessible::NoBoundary)
        return step == TextStep::At ? TextSpan{text, 0, length} : TextSpan{};

    const std::vector<int> starts = PieceStarts(text, type);
    const int pieces = int(starts.size());
    // The piece holding the offset. At the end of the text there is no
    // character, but the word, sentence or line there is the last one.
    int piece = offset == length ? pieces
                                 : int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    if (piece == pieces && type != QAccessible::CharBoundary)
        piece = pieces - 1;
    piece += step == TextStep::After ? 1 : step == TextStep::Before ? -1 : 0;
    if (piece < 0 || piece >= pieces)
        return step == TextStep::At ? TextSpan{QString(), offset, offset} : TextSpan{};
    const int start = starts[std::size_t(piece)];
    const int end = piece + 1 < pieces ? starts[std::size_t(piece + 1)] : length;
    return {text.mid(start, end - start), start, end};
}

}  // namespace wixa

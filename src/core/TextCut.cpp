/*
 * Cuts text only at grapheme boundaries found by QTextBoundaryFinder, so a cut never parts a
 * letter from its accent or splits a surrogate pair.
 */
#include "core/TextCut.h"

#include <QTextBoundaryFinder>

namespace TextCut {

QString Left(const QString& text, qsizetype maxLength) {
    if (text.size() <= maxLength)
        return text;
    if (maxLength <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(maxLength);
    // Cutting "é", written as e plus a combining accent, to 1 unit steps back to position 0 and
    // gives the empty text.
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return text.left(std::max<qsizetype>(0, finder.position()));
}

QString WithoutLastCharacter(const QString& text) {
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    return text.left(std::max<qsizetype>(0, finder.toPreviousBoundary()));
}

} // namespace TextCut

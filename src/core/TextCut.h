#pragma once

#include <QString>

// Cutting text that a worker typed or a file held, always between two characters as the worker
// sees them: never inside a surrogate pair (an emoji) or between a letter and its accent.
namespace TextCut {

// The longest beginning of the text that has at most maxLength UTF-16 units (the length a
// database text column or a field counts) and ends on a character boundary.
QString Left(const QString& text, qsizetype maxLength);

// The text without its last character (Back on a field).
QString WithoutLastCharacter(const QString& text);

} // namespace TextCut

/*
 * Maps the key codes of the on-screen keyboard to the text each key types and the caption it
 * shows. Special holds the fixed captions of the control keys, which Typed never types. IsKey and
 * Caption both treat a non-empty Special as the sign of a control key. For every other key,
 * Caption shows what Typed would type, so letter captions follow Caps and digit captions follow
 * the layout.
 */
#include "core/OnScreenKeys.h"

#include <string_view>

namespace OnScreenKeys {

namespace {

// Czech letters of the digit keys 0..9 (lower case); the key "1" keeps its digit.
const char16_t CzechDigits[10] = {u'é', u'1', u'ě', u'š', u'č', u'ř', u'ž', u'ý', u'á', u'í'};

// Empty for any code that is not a control key; the callers rely on that emptiness as the test.
QString Special(int code) {
    switch (code) {
    case Lang:
        return QStringLiteral("EN");
    case Back:
        return QStringLiteral("Back");
    case Tab:
        return QStringLiteral("Tab");
    case Enter:
        return QStringLiteral("Enter");
    case Esc:
        return QStringLiteral("Esc");
    case Space:
        return QStringLiteral("Space");
    case Caps:
        return QStringLiteral("Caps");
    default:
        return QString();
    }
}

bool IsPunctuation(int code) {
    constexpr std::string_view keys = "-()\\,./";
    // The range check keeps a wide code from being cut by char() into a matching mark: 300 would
    // become 44, a comma. It also keeps out Lang (0).
    return code > 0 && code < 128 && keys.find(char(code)) != std::string_view::npos;
}

} // namespace

bool IsKey(int code) {
    return !Special(code).isEmpty() || (code >= '0' && code <= '9') ||
           (code >= 'A' && code <= 'Z') || IsPunctuation(code);
}

QString Typed(int code, bool capsOn, bool czechLayout) {
    if (code >= 'A' && code <= 'Z')
        return capsOn ? QString(QChar(code)) : QString(QChar(code)).toLower();
    if (code >= '0' && code <= '9') {
        if (!czechLayout)
            return QString(QChar(code));
        // Indexed by the digit's offset from '0': code '3' picks the fourth entry.
        const QString letter{QChar(CzechDigits[code - '0'])};
        return capsOn ? letter.toUpper() : letter;
    }
    if (IsPunctuation(code))
        return QString(QChar(code));
    return QString();
}

QString Caption(int code, bool capsOn, bool czechLayout) {
    const QString special = Special(code);
    if (!special.isEmpty())
        return code == Lang && czechLayout ? QStringLiteral("CZ") : special;
    return Typed(code, capsOn, czechLayout);
}

} // namespace OnScreenKeys

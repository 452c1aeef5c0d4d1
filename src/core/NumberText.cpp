#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace NumberText {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// For a number text that does not fit a double: whether it is too large (rather than too small).
// Its decimal magnitude is the count of whole digits after leading zeros (or minus the zeros after
// the point before the first significant digit), plus the exponent.
bool overflows(const std::string& number) {
    size_t i = (number[0] == '+' || number[0] == '-') ? 1 : 0;
    long long magnitude = 0;
    bool significant = false;
    for (; i < number.size() && number[i] != '.' && number[i] != 'e'; ++i) {
        if (number[i] != '0')
            significant = true;
        if (significant)
            ++magnitude;
    }
    if (!significant && i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && number[i] == '0'; ++i)
            --magnitude;
    }
    const size_t e = number.find('e');
    if (e != std::string::npos) {
        size_t j = e + 1;
        const bool negative = j < number.size() && number[j] == '-';
        if (j < number.size() && (number[j] == '-' || number[j] == '+'))
            ++j;
        long long exponent = 0;
        for (; j < number.size(); ++j)
            exponent = std::min<long long>(exponent * 10 + (number[j] - '0'), 1'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

// One pass over the text, the way the old BASIC Val() reads it: blanks are skipped anywhere,
// an optional sign, digits, one decimal point, digits, an optional exponent.
double leadingValue(const QString& text, bool commaIsPoint) {
    std::string number;
    number.reserve(24);
    int i = 0;
    const int n = text.size();
    auto skip = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skip();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        number += char(text[i].unicode());
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isBlank(c))
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            number += char(c.unicode());
            digits = true;
        } else if (!point && (c == u'.' || (commaIsPoint && c == u','))) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0.0;
    // An exponent counts only when digits follow it.
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        int j = i + 1;
        std::string exponent = "e";
        while (j < n && isBlank(text[j]))
            ++j;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            exponent += char(text[j++].unicode());
        bool expDigits = false;
        for (; j < n; ++j) {
            if (isBlank(text[j]))
                continue;
            if (!(text[j].isDigit() && text[j].unicode() < 128))
                break;
            exponent += char(text[j].unicode());
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    // from_chars takes no plus sign.
    const char* begin = number.data() + (number[0] == '+' ? 1 : 0);
    double value = 0.0;
    if (std::from_chars(begin, number.data() + number.size(), value).ec ==
        std::errc::result_out_of_range)
        value = std::copysign(overflows(number) ? std::numeric_limits<double>::max() : 0.0,
                              number[0] == '-' ? -1.0 : 1.0);
    return value;
}

QString withSeparator(QString text, const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (point != QStringLiteral("."))
        text.replace(u'.', point);
    return text;
}

} // namespace

float ToSingle(double value) {
    if (std::isnan(value))
        return 0.0f;
    constexpr double largest = std::numeric_limits<float>::max();
    return float(std::clamp(value, -largest, largest));
}

float DecimalTextToNumber(const QString& text) {
    // A number beyond the range of a single stays finite: the largest single of its sign.
    return ToSingle(leadingValue(text, true));
}

double DecimalTextToDouble(const QString& text) {
    return leadingValue(text, true);
}

double LeadingNumber(const QString& text) {
    return leadingValue(text, false);
}

int RoundHalfEven(double value) {
    if (!std::isfinite(value))
        return 0;
    const double r = std::nearbyint(value); // default rounding mode: to nearest, ties to even
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483648.0)
        return -2147483647 - 1;
    return int(r);
}

QString Format(double value, const QString& pattern, const QLocale& locale) {
    if (pattern == QLatin1String("0.0E+00")) {
        if (value == 0.0)
            return withSeparator(QStringLiteral("0.0E+00"), locale);
        QString t = QString::number(value, 'E', 1); // "1.2E+03"
        const int e = t.indexOf(u'E');
        QString mantissa = t.left(e);
        const QChar sign = t[e + 1];
        QString exponent = t.mid(e + 2);
        while (exponent.size() > 2 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        while (exponent.size() < 2)
            exponent.prepend(u'0');
        return withSeparator(mantissa, locale) + u'E' + (sign == u'-' ? u'-' : u'+') + exponent;
    }
    int places = 0;
    if (pattern == QLatin1String("#0.000"))
        places = 3;
    else if (pattern == QLatin1String("#0.00"))
        places = 2;
    else if (pattern == QLatin1String("#0.0"))
        places = 1;
    // Round half away from zero on the decimal text, as the screens always did.
    // A table rather than pow(): pow is most of the time a formatted value takes.
    constexpr double Scales[] = {1.0, 10.0, 100.0, 1000.0};
    const double scale = Scales[places];
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0; // no "-0,00"
    return withSeparator(QString::number(rounded, 'f', places), locale);
}

QString PlainDecimal(float value, const QLocale& locale) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    return withSeparator(text, locale);
}

} // namespace NumberText

bool IsLeapYear(int year) {
    return year % 4 == 0 && !(year % 100 == 0 && year % 400 != 0);
}

#pragma once

#include <QLocale>
#include <QString>

// Numbers as the worker types them, as data files hold them and as the screens show them.
namespace NumberText {

// Value of the leading number of the text; a comma counts as the decimal point, blanks anywhere
// are skipped, 0 when the text does not start with a number ("1 000,5" gives 1000.5). Always
// finite: a number too large for a single gives the largest single of its sign.
float DecimalTextToNumber(const QString& text);

// Same reading as a double (finite: the largest double of its sign when too large).
double DecimalTextToDouble(const QString& text);

// Same reading, as a double, with "." as the only decimal point (the MCA line, NUKLIDY.DAT codes).
double LeadingNumber(const QString& text);

// A double as a single, held within the single's finite range (nan gives 0).
float ToSingle(double value);

// Rounds half to even, as the integer conversions of the stored files do.
int RoundHalfEven(double value);

// Format patterns of the screens: "#0.000", "#0.00", "#0.0", "#0", "0.0E+00".
// The decimal separator is the locale's.
QString Format(double value, const QString& pattern, const QLocale& locale = QLocale());

// Shortest text that keeps a single-precision value, with the locale's decimal separator.
QString PlainDecimal(float value, const QLocale& locale = QLocale());

} // namespace NumberText

bool IsLeapYear(int year);

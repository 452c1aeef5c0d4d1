#pragma once

#include <QFont>
#include <QString>

// The face of the printed reports and the width of a text in it, measured at the printers'
// resolution, so that a report cuts a text at the same letter on paper, in a PDF and in a test.
namespace ReportFont {

// Dots per inch of the report's pages.
constexpr int Resolution = 1200;

// A narrow face with Czech letters: the longest times and kit names fit their columns.
QFont Make(bool bold, double points);

double WidthMm(const QFont& font, const QString& text);

// The text whole when it fits the width, otherwise cut with "…" at its end.
QString Elided(const QFont& font, const QString& text, double widthMm);

} // namespace ReportFont

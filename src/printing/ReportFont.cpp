/*
 * Measures and shortens report text at the report's resolution, so widths in millimetres match the
 * printed page. Make builds the report's font. WidthMm and Elided measure against a 1×1 image
 * whose dots per metre equal Resolution.
 */
#include "printing/ReportFont.h"

#include <QFontMetricsF>
#include <QImage>

namespace ReportFont {

namespace {

// A paint device of the report's resolution to measure on.
QImage Device() {
    QImage image(1, 1, QImage::Format_Mono);
    // Converts dots per inch to dots per metre; for 300 dpi that gives 11811.
    const int dotsPerMetre = qRound(Resolution / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

double DotsToMm(double dots) {
    return dots * 25.4 / Resolution;
}

} // namespace

QFont Make(bool bold, double points) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStretch(QFont::Condensed);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

double WidthMm(const QFont& font, const QString& text) {
    const QImage device = Device();
    return DotsToMm(QFontMetricsF(font, &device).horizontalAdvance(text));
}

QString Elided(const QFont& font, const QString& text, double widthMm) {
    // The inverse of DotsToMm: at 300 dpi, 100 mm gives about 1181 dots.
    const double dots = widthMm * Resolution / 25.4;
    const QImage device = Device();
    return QFontMetricsF(font, &device).elidedText(text, Qt::ElideRight, dots);
}

} // namespace ReportFont

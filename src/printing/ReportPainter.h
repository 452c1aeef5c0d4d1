#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QPainter;
class QRectF;

// Where a printed report draws: landscape pages in millimetres from the top left corner of the
// printable area. PdfPagePainter paints a PDF document; tests record the calls.
// Every call returns false when that step failed; error() then says why. A call after a failed
// step or after endJob() starts a new print job.
class ReportPainter {
public:
    virtual ~ReportPainter() = default;

    // The first page of a job (the job begins) or the next page.
    virtual bool newPage() = 0;
    virtual bool setFont(bool bold, double points) = 0;
    virtual bool setColour(const QColor& colour) = 0;
    virtual bool setLineWidth(int dots) = 0; // printer dots
    // Text placed by its top left corner.
    virtual bool text(double xMm, double yMm, const QString& text) = 0;
    // A rectangle filled with the colour; one of zero width or height is a line.
    virtual bool fillRect(double x1Mm, double y1Mm, double x2Mm, double y2Mm) = 0;
    // The outline of a rectangle, in the line width.
    virtual bool frame(double x1Mm, double y1Mm, double x2Mm, double y2Mm) = 0;
    // A picture (a chart) drawn by a function of its own into a rectangle of the page: it is
    // handed a painter whose unit is `unitMm` millimetres with the rectangle's top left corner at
    // the origin, and the rectangle in those units. A painter that keeps no pictures (a test's
    // recorder) leaves the rectangle empty.
    using Picture = std::function<void(QPainter& painter, const QRectF& area)>;
    virtual bool picture(double x1Mm, double y1Mm, double x2Mm, double y2Mm, double unitMm,
                         const Picture& draw) {
        (void)x1Mm, (void)y1Mm, (void)x2Mm, (void)y2Mm, (void)unitMm, (void)draw;
        return true;
    }
    // Ends the job and sends it.
    virtual bool endJob() = 0;

    // The text as it fits the width in the present font: whole, or cut with "…" at its end.
    virtual QString elided(const QString& text, double widthMm) const = 0;

    virtual QString error() const = 0;
};

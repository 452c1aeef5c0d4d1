/*
 * Draws the results report in millimetres onto a QPrinter. The output is the named printer, or PDF
 * files in a folder when pdfFolder_ is not empty. A job opens lazily on the first drawing call or
 * newPage through beginJob, and endJob closes it. A PDF is written as ".part" and renamed to its
 * final name only when painting ends well. Each failing method stores its text through fail and
 * returns false. A call after endJob, or after a failed begin, starts a new job, so one painter
 * can write several PDFs, each under its own name.
 */
#include "archive/ui/PrinterReportPainter.h"

#include "core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The report needs 284 x 189 mm in landscape: A4 with these margins gives 284 x 190.
const QMarginsF PdfMargins(6.5, 10, 6.5, 10);

} // namespace

QString PrinterReportPainter::DefaultPrinterName() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? QString() : info.printerName();
}

std::unique_ptr<PrinterReportPainter> PrinterReportPainter::ForPrinter(const QString& name) {
    std::unique_ptr<PrinterReportPainter> p(new PrinterReportPainter);
    p->printerName_ = name;
    return p;
}

std::unique_ptr<PrinterReportPainter> PrinterReportPainter::ForPdf(const QString& folder,
                                                                   const QDateTime& when) {
    std::unique_ptr<PrinterReportPainter> p(new PrinterReportPainter);
    p->pdfFolder_ = folder;
    p->when_ = when;
    return p;
}

// A job still open is ended so a partial PDF is either renamed or removed.
PrinterReportPainter::~PrinterReportPainter() {
    if (active_)
        endJob();
}

bool PrinterReportPainter::fail(const QString& text) {
    error_ = text;
    return false;
}

// Tries the base name first, then _2, _3 and so on. A name is skipped if it exists on disk or this
// painter already wrote it, so two jobs with the same time do not collide.
QString PrinterReportPainter::nextPdfName() const {
    const QString base =
        QStringLiteral("Vysledky_") + when_.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QDir dir(pdfFolder_);
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? base + QStringLiteral(".pdf") : base + QStringLiteral("_%1.pdf").arg(n);
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path) && !pdfFiles_.contains(path))
            return path;
    }
}

bool PrinterReportPainter::beginJob() {
    // Each job gets a new QPrinter; it is reset when the job ends or fails to start.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (toPdf()) {
        if (!QDir().mkpath(pdfFolder_))
            return fail(QStringLiteral("Složku %1 nelze vytvořit.")
                            .arg(QDir::toNativeSeparators(pdfFolder_)));
        finalFile_ = nextPdfName();
        // The job writes to the ".part" name; endJob renames it to finalFile_.
        partFile_ = finalFile_ + QStringLiteral(".part");
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(partFile_);
        printer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                            PdfMargins, QPageLayout::Millimeter));
        printer_->setCreator(QStringLiteral("Tavorin"));
        printer_->setDocName(QFileInfo(finalFile_).completeBaseName());
    } else {
        printer_->setPrinterName(printerName_);
        // isValid is false when no printer of that name is set up.
        if (!printer_->isValid())
            return fail(QStringLiteral("Tiskárna %1 není dostupná.").arg(printerName_));
        printer_->setPageOrientation(QPageLayout::Landscape);
        printer_->setDocName(QStringLiteral("Radiochemická čistota"));
    }
    if (!painter_.begin(printer_.get())) {
        const QString what =
            toPdf() ? QStringLiteral("Soubor %1 nelze vytvořit.")
                          .arg(QDir::toNativeSeparators(finalFile_))
                    : QStringLiteral("Tisk na tiskárně %1 nelze začít.").arg(printerName_);
        // active_ stays false, so the next drawing call tries beginJob again.
        printer_.reset();
        return fail(what);
    }
    active_ = true;
    pageStarted_ = false;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setFont(font_);
    return true;
}

// Output after a failed step or after the end of a job starts a new job.
bool PrinterReportPainter::ensureJob() {
    if (active_)
        return true;
    if (!beginJob())
        return false;
    // The job's first page is the one being drawn on, so a later newPage must call printer
    // newPage.
    pageStarted_ = true;
    return true;
}

// The first call only opens the job, whose first page serves. Later calls start a new page.
bool PrinterReportPainter::newPage() {
    if (!active_) {
        if (!beginJob())
            return false;
        pageStarted_ = true;
        return true;
    }
    if (pageStarted_ && !printer_->newPage())
        return fail(QStringLiteral("Novou stránku nelze začít."));
    pageStarted_ = true;
    return true;
}

double PrinterReportPainter::dots(double mm) const {
    return mm * printer_->resolution() / 25.4;
}

bool PrinterReportPainter::setFont(bool bold, double points) {
    // A narrow face with Czech letters: the longest times and kit names fit their columns.
    font_ = QFont(QStringLiteral("DejaVu Sans"));
    font_.setStretch(QFont::Condensed);
    font_.setPointSizeF(points);
    font_.setBold(bold);
    // Without an open job the font is stored only; beginJob applies it.
    if (active_)
        painter_.setFont(font_);
    return true;
}

bool PrinterReportPainter::setColour(const QColor& colour) {
    colour_ = colour;
    return true;
}

bool PrinterReportPainter::setLineWidth(int dotsWide) {
    // Widths below 1 are clamped to 1.
    lineWidth_ = std::max(1, dotsWide);
    return true;
}

bool PrinterReportPainter::text(double xMm, double yMm, const QString& s) {
    if (!ensureJob())
        return false;
    painter_.setFont(font_);
    painter_.setPen(colour_);
    const QFontMetricsF metrics(font_, printer_.get());
    // y is the top of the text, so the ascent is added to place the baseline below it.
    painter_.drawText(QPointF(dots(xMm), dots(yMm) + metrics.ascent()), s);
    return true;
}

bool PrinterReportPainter::fillRect(double x1Mm, double y1Mm, double x2Mm, double y2Mm) {
    if (!ensureJob())
        return false;
    const QRectF r(QPointF(dots(x1Mm), dots(y1Mm)), QPointF(dots(x2Mm), dots(y2Mm)));
    // A width or height that is zero or negative takes this branch.
    if (r.width() <= 0 || r.height() <= 0) {
        // A rectangle without width or height is drawn as a line of the line width.
        painter_.setPen(QPen(colour_, lineWidth_));
        painter_.drawLine(r.topLeft(), r.bottomRight());
    } else {
        painter_.fillRect(r, colour_);
    }
    return true;
}

bool PrinterReportPainter::frame(double x1Mm, double y1Mm, double x2Mm, double y2Mm) {
    if (!ensureJob())
        return false;
    painter_.setPen(QPen(colour_, lineWidth_));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRectF(QPointF(dots(x1Mm), dots(y1Mm)), QPointF(dots(x2Mm), dots(y2Mm))));
    return true;
}

bool PrinterReportPainter::endJob() {
    if (!active_)
        return true;
    // active_ is cleared first, so a failure below still lets the next call begin a new job.
    active_ = false;
    const bool ended = painter_.end();
    printer_.reset();
    if (!toPdf())
        return ended ? true : fail(QStringLiteral("Tiskovou úlohu nelze dokončit."));
    if (!ended) {
        QFile::remove(partFile_);
        return fail(
            QStringLiteral("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(finalFile_)));
    }
    // QFile::rename does not overwrite, so if finalFile_ has appeared meanwhile the part file is
    // removed and the job fails.
    if (!QFile::rename(partFile_, finalFile_)) {
        QFile::remove(partFile_);
        return fail(
            QStringLiteral("Soubor %1 nelze uložit.").arg(QDir::toNativeSeparators(finalFile_)));
    }
    TextFile::SyncFolder(pdfFolder_);
    // Only a file that was renamed to its final name is listed in pdfFiles_.
    pdfFiles_ << finalFile_;
    return true;
}

#pragma once

#include "archive/ReportPainter.h"

#include <QDateTime>
#include <QFont>
#include <QPainter>
#include <QStringList>

#include <memory>

class QPrinter;

// The results report on paper: the system's default printer (through CUPS) when one is set up,
// otherwise a PDF file per print job in a folder (TISK of the program folder), named by the date
// and time of printing. A PDF is written under a temporary name and renamed when its job ends,
// so a file of that name is always a whole report.
class PrinterReportPainter final : public ReportPainter {
public:
    // The default printer's name, or an empty text when the system has none.
    static QString DefaultPrinterName();

    static std::unique_ptr<PrinterReportPainter> ForPrinter(const QString& printerName);
    static std::unique_ptr<PrinterReportPainter> ForPdf(const QString& folder,
                                                        const QDateTime& when);
    ~PrinterReportPainter() override;

    // The PDF files written so far (one per job).
    const QStringList& pdfFiles() const { return pdfFiles_; }
    bool toPdf() const { return !pdfFolder_.isEmpty(); }

    bool newPage() override;
    bool setFont(bool bold, double points) override;
    bool setColour(const QColor& colour) override;
    bool setLineWidth(int dots) override;
    bool text(double xMm, double yMm, const QString& text) override;
    bool fillRect(double x1Mm, double y1Mm, double x2Mm, double y2Mm) override;
    bool frame(double x1Mm, double y1Mm, double x2Mm, double y2Mm) override;
    bool endJob() override;
    QString error() const override { return error_; }

private:
    PrinterReportPainter() = default;
    bool ensureJob();
    bool beginJob();
    bool fail(const QString& text);
    double dots(double mm) const;
    QString nextPdfName() const;

    QString printerName_;
    QString pdfFolder_;
    QDateTime when_;
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    bool active_ = false;
    bool pageStarted_ = false;
    QString partFile_;
    QString finalFile_;
    QStringList pdfFiles_;
    QFont font_;
    QColor colour_ = Qt::black;
    int lineWidth_ = 1;
    QString error_;
};

#pragma once

#include "printing/ReportPainter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPainter>

#include <memory>
#include <vector>

class QPdfWriter;

// A printed report as PDF documents in memory, one a print job: A4 landscape pages, PDF/A-1b
// (every font embedded, the colours declared), with the report's title and the user who printed
// it in the document's metadata. Nothing touches the disk here: a finished document goes to a
// printer or into a file as a whole (PdfFile, ReportDelivery), so a full disk can never leave
// half a report behind.
class PdfPagePainter final : public ReportPainter {
public:
    struct Metadata {
        QString title;
        QString author; // the user who printed the report
        QString creator = QStringLiteral("Tavorin");
    };

    explicit PdfPagePainter(Metadata metadata);
    ~PdfPagePainter() override;

    // Each job ended so far, as a whole PDF document.
    const std::vector<QByteArray>& documents() const { return documents_; }

    bool newPage() override;
    bool setFont(bool bold, double points) override;
    bool setColour(const QColor& colour) override;
    bool setLineWidth(int dots) override;
    bool text(double xMm, double yMm, const QString& text) override;
    bool fillRect(double x1Mm, double y1Mm, double x2Mm, double y2Mm) override;
    bool frame(double x1Mm, double y1Mm, double x2Mm, double y2Mm) override;
    bool picture(double x1Mm, double y1Mm, double x2Mm, double y2Mm, double unitMm,
                 const Picture& draw) override;
    bool endJob() override;
    QString elided(const QString& text, double widthMm) const override;
    QString error() const override { return error_; }

    // The document's XMP metadata: title, author, creator tool, the dates and the producer as the
    // document's information dictionary has them, and the PDF/A-1b identification.
    static QByteArray XmpMetadata(const Metadata& metadata, const QByteArray& creationDate,
                                  const QByteArray& producer);
    // A title as Qt's PDF writer can carry it in the information dictionary (which breaks a
    // character holding the byte 0x0D, "č", into another letter): such letters decomposed.
    static QString InfoSafeTitle(const QString& title);

private:
    bool ensureJob();
    bool beginJob();
    bool fail(const QString& text);
    double dots(double mm) const;

    Metadata metadata_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    bool active_ = false;
    bool pageStarted_ = false;
    std::vector<QByteArray> documents_;
    QFont font_;
    QColor colour_ = Qt::black;
    int lineWidth_ = 1;
    QString error_;
};

/*
 * Draws report pages with a QPainter on a QPdfWriter that writes a PDF/A-1b document into an
 * in-memory buffer. Callers give positions in millimetres, which dots converts at
 * ReportFont::Resolution. A job starts lazily on the first output or newPage. endJob checks the
 * bytes and appends the finished document to documents_, and any failing step stores its Czech
 * message through fail. beginJob keeps the information dictionary and the XMP packet agreeing on
 * title, date and producer.
 */
#include "printing/PdfPagePainter.h"

#include "printing/ReportFont.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPdfWriter>
#include <QXmlStreamWriter>

namespace {

// The report needs 284 x 189 mm in landscape: A4 with these margins gives 284 x 190.
const QMarginsF PageMargins(6.5, 10, 6.5, 10);

// A literal string of the information dictionary as Qt writes it ("(" UTF-16BE with its byte
// order mark ")", with "(", ")" and "\" escaped), decoded; empty when it is not there.
QString InfoString(const QByteArray& header, const QByteArray& key) {
    // Copies bytes from after "key (" up to the first unescaped ")"; a backslash takes the next
    // byte as it is. Bytes starting with FE FF are decoded as big-endian UTF-16 pairs, dropping an
    // odd last byte, and anything else is read as Latin-1.
    const qsizetype start = header.indexOf(key + " (");
    if (start < 0)
        return QString();
    QByteArray bytes;
    for (qsizetype i = start + key.size() + 2; i < header.size(); ++i) {
        char c = header[i];
        if (c == ')')
            break;
        if (c == '\\' && i + 1 < header.size())
            c = header[++i];
        bytes += c;
    }
    if (bytes.startsWith("\xfe\xff")) {
        QString text;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            text += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
        return text;
    }
    return QString::fromLatin1(bytes);
}

// "D:20260314093000Z" of the information dictionary as the XMP date "2026-03-14T09:30:00Z".
QByteArray XmpDate(const QString& infoDate) {
    // Uses the 14 digits after "D:". "D:20250102030405" without a trailing Z gives
    // "2025-01-02T03:04:05", and any other zone form also gets no suffix; a bad prefix or date
    // gives empty bytes.
    const QDateTime when =
        QDateTime::fromString(infoDate.mid(2, 14), QStringLiteral("yyyyMMddHHmmss"));
    if (!infoDate.startsWith(QStringLiteral("D:")) || !when.isValid())
        return QByteArray();
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
           (infoDate.mid(16, 1) == QStringLiteral("Z") ? "Z" : "");
}

} // namespace

PdfPagePainter::PdfPagePainter(Metadata metadata) : metadata_(std::move(metadata)) {
    // Regular 10-point text until setFont changes it.
    font_ = ReportFont::Make(false, 10);
}

PdfPagePainter::~PdfPagePainter() {
    // An unfinished job's painter is ended here, but its document is never added to documents_.
    if (active_)
        painter_.end();
}

// Stores the message and returns false, so callers can return fail(...).
bool PdfPagePainter::fail(const QString& text) {
    error_ = text;
    return false;
}

// Replaces each character whose high or low byte is 0x0D with its canonical decomposition, or with
// U+FFFD when it has none. For example, č (U+010D) becomes c followed by a combining caron. The
// info dictionary and dc:title both get this same text.
QString PdfPagePainter::InfoSafeTitle(const QString& title) {
    QString safe;
    for (const QChar c : title) {
        if (c.row() != 0x0D && c.cell() != 0x0D) {
            safe += c;
            continue;
        }
        const QString parts = c.decomposition();
        safe += parts.isEmpty() ? QString(QChar::ReplacementCharacter) : parts;
    }
    return safe;
}

// The dc:creator sequence is written only for a non-empty author, and the xmp dates only for a
// non-empty creationDate. pdfaid part 1 conformance B matches the PdfVersion_A1b that beginJob
// sets.
QByteArray PdfPagePainter::XmpMetadata(const Metadata& metadata, const QByteArray& creationDate,
                                       const QByteArray& producer) {
    const QString rdfNs = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeProcessingInstruction(QStringLiteral("xpacket"),
                                 QStringLiteral("begin='' id='W5M0MpCehiHzreSzNTczkc9d'"));
    w.writeNamespace(QStringLiteral("adobe:ns:meta/"), QStringLiteral("x"));
    w.writeNamespace(rdfNs, QStringLiteral("rdf"));
    w.writeStartElement(QStringLiteral("adobe:ns:meta/"), QStringLiteral("xmpmeta"));
    w.writeStartElement(rdfNs, QStringLiteral("RDF"));

    // Opens an rdf:Description with an empty rdf:about and declares ns there; each caller closes
    // it with writeEndElement.
    auto description = [&](const QString& ns, const QString& prefix) {
        w.writeStartElement(rdfNs, QStringLiteral("Description"));
        w.writeNamespace(ns, prefix);
        w.writeAttribute(rdfNs, QStringLiteral("about"), QString());
    };
    const QString dcNs = QStringLiteral("http://purl.org/dc/elements/1.1/");
    description(dcNs, QStringLiteral("dc"));
    w.writeStartElement(dcNs, QStringLiteral("title"));
    w.writeStartElement(rdfNs, QStringLiteral("Alt"));
    w.writeStartElement(rdfNs, QStringLiteral("li"));
    w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
    w.writeCharacters(InfoSafeTitle(metadata.title));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    if (!metadata.author.isEmpty()) {
        w.writeStartElement(dcNs, QStringLiteral("creator"));
        w.writeStartElement(rdfNs, QStringLiteral("Seq"));
        w.writeTextElement(rdfNs, QStringLiteral("li"), metadata.author);
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();

    const QString xmpNs = QStringLiteral("http://ns.adobe.com/xap/1.0/");
    description(xmpNs, QStringLiteral("xmp"));
    w.writeAttribute(xmpNs, QStringLiteral("CreatorTool"), metadata.creator);
    if (!creationDate.isEmpty()) {
        w.writeAttribute(xmpNs, QStringLiteral("CreateDate"), QString::fromLatin1(creationDate));
        w.writeAttribute(xmpNs, QStringLiteral("ModifyDate"), QString::fromLatin1(creationDate));
    }
    w.writeEndElement();

    const QString pdfNs = QStringLiteral("http://ns.adobe.com/pdf/1.3/");
    description(pdfNs, QStringLiteral("pdf"));
    w.writeAttribute(pdfNs, QStringLiteral("Producer"), QString::fromUtf8(producer));
    w.writeEndElement();

    const QString pdfaidNs = QStringLiteral("http://www.aiim.org/pdfa/ns/id/");
    description(pdfaidNs, QStringLiteral("pdfaid"));
    w.writeAttribute(pdfaidNs, QStringLiteral("part"), QStringLiteral("1"));
    w.writeAttribute(pdfaidNs, QStringLiteral("conformance"), QStringLiteral("B"));
    w.writeEndElement();

    w.writeEndElement(); // RDF
    w.writeEndElement(); // xmpmeta
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end='w'"));
    return xml + '\n';
}

bool PdfPagePainter::beginJob() {
    // Qt writes the information dictionary and the XMP metadata when the document begins, the
    // dictionary with its own clock reading and version: the metadata is made with ours, and the
    // document begun again in the rare case that the two differ (a second passed in between).
    QByteArray producer = QByteArrayLiteral("Qt " QT_VERSION_STR);
    // Up to three attempts, each with a fresh buffer, writer and clock reading. After begin, the
    // date and producer Qt wrote are read back from the header and compared with those given to
    // the XMP. On a mismatch the painter is ended and the next try adopts Qt's producer string.
    // The third attempt is kept even if they still differ.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QByteArray date = QDateTime::currentDateTimeUtc()
                                    .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
                                    .toLatin1();
        buffer_ = std::make_unique<QBuffer>();
        buffer_->open(QIODevice::WriteOnly);
        writer_ = std::make_unique<QPdfWriter>(buffer_.get());
        writer_->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer_->setResolution(ReportFont::Resolution);
        writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                           PageMargins, QPageLayout::Millimeter));
        writer_->setTitle(InfoSafeTitle(metadata_.title));
        writer_->setCreator(metadata_.creator);
        writer_->setDocumentXmpMetadata(XmpMetadata(metadata_, date, producer));
        // A failed begin leaves no job, since active_ stays false.
        if (!painter_.begin(writer_.get())) {
            writer_.reset();
            buffer_.reset();
            return fail(QStringLiteral("Sestavu nelze začít vytvářet."));
        }
        // Holds what begin has written so far, which includes the information dictionary.
        const QByteArray header = buffer_->data();
        const QByteArray infoDate = XmpDate(InfoString(header, "/CreationDate"));
        const QByteArray infoProducer = InfoString(header, "/Producer").toUtf8();
        if ((infoDate == date && infoProducer == producer) || attempt == 2)
            break;
        painter_.end();
        producer = infoProducer;
    }
    active_ = true;
    pageStarted_ = false;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setFont(font_);
    return true;
}

// Output after a failed step or after the end of a job starts a new job.
bool PdfPagePainter::ensureJob() {
    if (active_)
        return true;
    if (!beginJob())
        return false;
    // The page that begin opened counts as started, so a later newPage moves on to a new page.
    pageStarted_ = true;
    return true;
}

bool PdfPagePainter::newPage() {
    // Without a job, newPage only begins one and uses its first page rather than adding another.
    if (!active_) {
        if (!beginJob())
            return false;
        pageStarted_ = true;
        return true;
    }
    if (pageStarted_ && !writer_->newPage())
        return fail(QStringLiteral("Novou stránku nelze začít."));
    pageStarted_ = true;
    return true;
}

// 25.4 mm make one inch, so millimetres times dots per inch, divided by 25.4, gives dots.
double PdfPagePainter::dots(double mm) const {
    return mm * ReportFont::Resolution / 25.4;
}

bool PdfPagePainter::setFont(bool bold, double points) {
    // Outside a job the font is only kept; beginJob applies it when the next job starts.
    font_ = ReportFont::Make(bold, points);
    if (active_)
        painter_.setFont(font_);
    return true;
}

bool PdfPagePainter::setColour(const QColor& colour) {
    colour_ = colour;
    return true;
}

bool PdfPagePainter::setLineWidth(int dotsWide) {
    // Zero or negative widths become one dot.
    lineWidth_ = std::max(1, dotsWide);
    return true;
}

QString PdfPagePainter::elided(const QString& text, double widthMm) const {
    return ReportFont::Elided(font_, text, widthMm);
}

bool PdfPagePainter::text(double xMm, double yMm, const QString& s) {
    if (!ensureJob())
        return false;
    // Font and pen are set on every call because other drawing calls change the pen and the brush.
    // y is the top of the text: adding the ascent puts the baseline below it.
    painter_.setFont(font_);
    painter_.setPen(colour_);
    const QFontMetricsF metrics(font_, writer_.get());
    painter_.drawText(QPointF(dots(xMm), dots(yMm) + metrics.ascent()), s);
    return true;
}

bool PdfPagePainter::fillRect(double x1Mm, double y1Mm, double x2Mm, double y2Mm) {
    if (!ensureJob())
        return false;
    const QRectF r(QPointF(dots(x1Mm), dots(y1Mm)), QPointF(dots(x2Mm), dots(y2Mm)));
    // Equal coordinates, or reversed ones such as x2 < x1, give a non-positive size, so that call
    // draws a line from the first point to the second instead of filling.
    if (r.width() <= 0 || r.height() <= 0) {
        // A rectangle without width or height is drawn as a line of the line width.
        painter_.setPen(QPen(colour_, lineWidth_));
        painter_.drawLine(r.topLeft(), r.bottomRight());
    } else {
        painter_.fillRect(r, colour_);
    }
    return true;
}

bool PdfPagePainter::frame(double x1Mm, double y1Mm, double x2Mm, double y2Mm) {
    if (!ensureJob())
        return false;
    painter_.setPen(QPen(colour_, lineWidth_));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRectF(QPointF(dots(x1Mm), dots(y1Mm)), QPointF(dots(x2Mm), dots(y2Mm))));
    return true;
}

bool PdfPagePainter::picture(double x1Mm, double y1Mm, double x2Mm, double y2Mm, double unitMm,
                             const Picture& draw) {
    if (!ensureJob())
        return false;
    // A unit that is not positive, NaN included, or an empty callback draws nothing, yet a job has
    // already been started.
    if (!(unitMm > 0) || !draw)
        return true;
    painter_.save();
    // The origin moves to the area's top-left and one unit becomes unitMm. For example, a 40 mm
    // wide area at a 0.5 mm unit reaches the callback as width 80. save and restore undo this
    // afterwards, and the font is set again in case the callback changed it.
    painter_.translate(dots(x1Mm), dots(y1Mm));
    painter_.scale(dots(unitMm), dots(unitMm));
    draw(painter_, QRectF(0, 0, (x2Mm - x1Mm) / unitMm, (y2Mm - y1Mm) / unitMm));
    painter_.restore();
    painter_.setFont(font_);
    return true;
}

bool PdfPagePainter::endJob() {
    if (!active_)
        return true;
    // active_ is cleared before checking, so output after a failed end starts a new job. Trailing
    // whitespace is ignored when looking for %%EOF.
    active_ = false;
    const bool ended = painter_.end();
    writer_.reset();
    QByteArray document = buffer_->data();
    buffer_.reset();
    if (!ended || !document.startsWith("%PDF-") || !document.trimmed().endsWith("%%EOF"))
        return fail(QStringLiteral("Sestavu se nepodařilo vytvořit."));
    documents_.push_back(std::move(document));
    return true;
}

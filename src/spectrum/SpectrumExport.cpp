/*
 * Builds and writes the CSV spectrum export. FileName names the file from the given time, Content
 * lays out its bytes, and Write creates SPEKTRA under the program folder and writes the bytes
 * there through AtomicFile. SavedNotice and FailedMessage turn the outcome into the worker's text.
 * A WriteResult carries the file name and path even when writing fails, so the failure message can
 * still name the file.
 */
#include "spectrum/SpectrumExport.h"

#include "core/AtomicFile.h"
#include "core/NumberText.h"

#include <QDir>

namespace SpectrumExport {

namespace {

// The fields are written as given between the quotes, so ("T Real", "12") gives "T Real";"12"
// followed by CR LF.
void AppendLine(QByteArray& out, const QByteArray& first, const QByteArray& second) {
    out += '"';
    out += first;
    out += "\";\"";
    out += second;
    out += "\"\r\n";
}

} // namespace

QString FileName(const QDateTime& when) {
    return QStringLiteral("SP_") + when.toString(QStringLiteral("HHmmss_ddMMyy")) +
           QStringLiteral(".CSV");
}

QByteArray Content(float realTime, float liveTime, std::span<const int32_t> shown,
                   int channelCount) {
    QByteArray out;
    // About 16 bytes for each of the channelCount + 2 lines; this only sizes the buffer ahead.
    out.reserve(16 * (channelCount + 2));
    const QLocale c = QLocale::c();
    // Formatting in the C locale keeps the digits and any separator independent of the system
    // locale.
    AppendLine(out, "T Real", NumberText::Format(realTime, QStringLiteral("#0"), c).toLatin1());
    AppendLine(out, "T Live", NumberText::Format(liveTime, QStringLiteral("#0"), c).toLatin1());
    for (int i = 1; i <= channelCount; ++i) {
        // Index 0 of shown is skipped. A channel past the end of the span is written as 0, so the
        // file always has exactly channelCount channel lines.
        const int32_t v = i < int(shown.size()) ? shown[size_t(i)] : 0;
        AppendLine(out, QByteArray::number(i), QByteArray::number(v));
    }
    return out;
}

WriteResult Write(const QString& programFolder, const QDateTime& when, const QByteArray& content) {
    WriteResult result;
    result.fileName = FileName(when);
    const QString folder = programFolder + u'/' + FolderName;
    result.path = folder + u'/' + result.fileName;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("Složku %1 nelze vytvořit.").arg(FolderName);
        return result;
    }
    AtomicFile file(result.path);
    // The steps short-circuit, so nothing is committed after a failed open or write. fileName and
    // path are already set, so FailedMessage can still name the file.
    if (!file.open() || !file.write(content) || !file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

QString SavedNotice(const QString& fileName) {
    return QStringLiteral(" \r\nSpektrum bylo uloženo do souboru\r\n...\\SPEKTRA\\") +
           fileName.toUpper();
}

QString FailedMessage(const WriteResult& result) {
    // The name is upper-cased, as in SavedNotice.
    QString text = QStringLiteral("Spektrum se nepodařilo uložit do souboru\r\n...\\SPEKTRA\\") +
                   result.fileName.toUpper() + QStringLiteral(" !");
    if (!result.error.isEmpty())
        text += QStringLiteral("\r\n") + result.error;
    return text;
}

} // namespace SpectrumExport

#include "core/TextFile.h"

#include "core/AtomicFile.h"
#include "core/SystemReason.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace TextFile {

QByteArray Encode(const QString& text) {
    QStringEncoder encoder("windows-1250");
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString Decode(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1250");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QStringList SplitLines(const QString& text) {
    QStringList lines;
    QString current;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(current);
            current.clear();
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

ReadResult ReadLines(const QString& path) {
    ReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = CzechReason(file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = CzechReason(file.errorString());
        return result;
    }
    result.ok = true;
    result.lines = SplitLines(Decode(bytes));
    return result;
}

bool WriteLines(const QString& path, const QStringList& lines, QString* error, WriteMode mode) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += Encode(line);
        bytes += "\r\n";
    }
    if (mode == WriteMode::WhenChanged) {
        // The file already holds exactly these bytes: writing and syncing it again (a few
        // milliseconds of start-up on a slow disk) would change nothing.
        QFile current(path);
        if (current.open(QIODevice::ReadOnly) && current.size() == bytes.size() &&
            current.readAll() == bytes)
            return true;
    }
    return AtomicFile::Write(path, bytes, error);
}

void SyncFolder(const QString& folder) {
    AtomicFile::SyncFolder(folder);
}

} // namespace TextFile

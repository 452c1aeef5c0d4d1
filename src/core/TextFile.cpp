/*
 * Reads and writes the program's line-based text files. Bytes come in through RegularFile and go
 * out through AtomicFile. Encode and Decode convert Windows-1250 and fall back to Latin-1 when Qt
 * has no such codec. WriteLines ends every line, the last included, with CR LF. SplitLines accepts
 * CR LF as well as a lone CR or LF.
 */
#include "core/TextFile.h"

#include "core/AtomicFile.h"
#include "core/RegularFile.h"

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
            // CR LF counts as one line end: "a\r\nb" gives "a" and "b", while "a\r\rb" gives "a",
            // "" and "b".
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else {
            current.append(c);
        }
    }
    // An empty final piece is dropped, so text ending in a line end adds no empty last line. "\n"
    // alone gives one empty line.
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

ReadResult ReadLines(const QString& path) {
    ReadResult result;
    const RegularFile::Content content = RegularFile::Read(path, MaxSize);
    if (!content.ok) {
        result.error = content.error;
        return result;
    }
    // A file larger than MaxSize is refused outright, not read in part.
    if (!content.whole) {
        result.error = QStringLiteral("soubor je příliš velký");
        return result;
    }
    result.ok = true;
    result.lines = SplitLines(Decode(content.bytes));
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
        const RegularFile::Content current = RegularFile::Read(path, bytes.size());
        if (current.ok && current.whole && current.bytes == bytes)
            return true;
    }
    return AtomicFile::Write(path, bytes, error);
}

void SyncFolder(const QString& folder) {
    AtomicFile::SyncFolder(folder);
}

} // namespace TextFile

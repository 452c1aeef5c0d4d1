#pragma once

#include <QString>
#include <QStringList>

// The program's text files: Windows-1250, lines ended by CR LF; a lone CR (or LF) also ends a line.
namespace TextFile {

struct ReadResult {
    bool ok = false;   // the file was opened and read
    QString error;     // why not, in the system's words
    QStringList lines; // without line ends; no empty last line for a file ending in CR LF
};

// A regular file only (RegularFile), of at most MaxSize bytes.
inline constexpr qint64 MaxSize = 16 * 1024 * 1024;
ReadResult ReadLines(const QString& path);
QStringList SplitLines(const QString& text);

// Replaces the file atomically (AtomicFile); on failure the old file stays and the error is the
// Czech text naming the file. WhenChanged leaves a file alone that already holds exactly these
// lines.
enum class WriteMode { Always, WhenChanged };
bool WriteLines(const QString& path, const QStringList& lines, QString* error = nullptr,
                WriteMode mode = WriteMode::Always);

// Windows-1250 conversions of the MCA line and of the data files.
QByteArray Encode(const QString& text);
QString Decode(const QByteArray& bytes);

// Makes a rename in the folder survive a power cut.
void SyncFolder(const QString& folder);

} // namespace TextFile

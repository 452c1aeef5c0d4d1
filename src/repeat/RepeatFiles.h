#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

struct RepeatSettings;

// The files of the repeated measurement: the settings OPAK.CFG, the running log TEMP.CSV and the
// saved tables. All are Windows-1250 text with CR LF; the table files have five fields separated
// by ";" and no header.
namespace RepeatFiles {

inline const QString ConfigFileName = QStringLiteral("OPAK.CFG");
inline const QString LogFileName = QStringLiteral("TEMP.CSV");
inline const QString DataFolderName = QStringLiteral("O_DATA");
// The one message of a failed read or write of OPAK.CFG.
inline const QString ConfigFailure = QStringLiteral("Nastala chyba při čtení souboru OPAK.CFG.");

// The ten lines of OPAK.CFG; each number with one blank before and after it, the STOP rate with
// the locale's decimal separator.
QStringList ConfigLines(const RepeatSettings& settings);
// Reads by line position: lines 2, 4, 5, 6 and 8 as whole numbers (halves to even), line 10 as a
// real with a comma or a point. False on a missing or unreadable file, a file of fewer than ten
// lines or a number out of range; the values read before the failure stay, the others keep theirs.
bool ReadConfig(const QString& path, RepeatSettings& settings);
// Rewrites the whole file atomically; false (old file kept) on any failure, with the reason.
bool WriteConfig(const QString& path, const RepeatSettings& settings, QString* error = nullptr);

// Replaces the file as a whole or not at all (AtomicFile); on failure the old file stays and the
// error is the Czech text naming the file.
bool WriteWhole(const QString& path, const QByteArray& content, QString* error = nullptr);

// The lines of a table, CR LF after each one, in Windows-1250.
QByteArray TableContent(const QStringList& lines);

// A saved table as "Načtení dat" reads it: at most `rows` lines, each of the five fields of a
// table line (number;time;number;number;number, any of them empty as in a row without a count),
// finite numbers within their range. A file that is not such a table gives no rows at all and
// names its first bad line. Only the lines the table can hold are read, a line only up to the
// length a table line can have, so memory stays flat whatever the file's size.
struct TableRead {
    bool ok = false;
    QString error; // in Czech, naming the file (and the first bad line)
    std::vector<std::array<QString, 5>> rows;
    bool more = false;    // the file holds lines beyond the rows read
    qint64 bytesRead = 0; // how much of the file was read
};
inline constexpr int MaxTableLineLength = 128;
TableRead ReadTable(const QString& path, int rows);
// One line of a table, or nothing when it is not one.
std::optional<std::array<QString, 5>> TableLine(const QByteArray& line);

// Appends one line (CR LF added) with one unbuffered write and forces it to the disk before
// returning; a line cut off earlier is ended first. On failure the file is left exactly as it
// was and the error is the reason in Czech.
bool AppendLine(const QString& path, const QString& line, QString* error = nullptr);

} // namespace RepeatFiles

struct Services;

// OPAK.CFG of the program folder: read at start-up, written by "Start měření". A failure shows
// "Nastala chyba při čtení souboru OPAK.CFG." (error icon); values read before it stay.
void ReadRepeatConfig(Services& services);
bool WriteRepeatConfig(Services& services);

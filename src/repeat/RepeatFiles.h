#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// Appends one line (CR LF added) and forces it to the disk before returning.
bool AppendLine(const QString& path, const QString& line, QString* error = nullptr);

} // namespace RepeatFiles

struct Services;

// OPAK.CFG of the program folder: read at start-up, written by "Start měření". A failure shows
// "Nastala chyba při čtení souboru OPAK.CFG." (error icon); values read before it stay.
void ReadRepeatConfig(Services& services);
bool WriteRepeatConfig(Services& services);

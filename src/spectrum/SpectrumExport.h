#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <span>

// The exported spectrum: SPEKTRA/SP_HHNNSS_DDMMYY.CSV in the program folder. Two time lines and
// one line per channel, every field in double quotes, ";" between the two fields, CR LF after
// every line. Other programs read these files, so the layout is fixed to the byte.
namespace SpectrumExport {

inline const QString FolderName = QStringLiteral("SPEKTRA");

// "SP_143005_110324.CSV" for 14:30:05 on 11 March 2024.
QString FileName(const QDateTime& when);

// The file's bytes: real and live time in whole seconds, then ShownSpectrum(1..channelCount).
QByteArray Content(float realTime, float liveTime, std::span<const int32_t> shown,
                   int channelCount);

struct WriteResult {
    bool ok = false;
    QString fileName; // SP_....CSV
    QString path;     // full path
    QString error;    // why it failed, as the system words it
};

// Writes the file atomically: it appears whole or not at all. A missing SPEKTRA is created again.
WriteResult Write(const QString& programFolder, const QDateTime& when, const QByteArray& content);

// The worker's notice: " " CR LF "Spektrum bylo uloženo do souboru" CR LF "...\SPEKTRA\SP_....CSV".
QString SavedNotice(const QString& fileName);
QString FailedMessage(const WriteResult& result);

} // namespace SpectrumExport

#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

struct McaSettings;
struct Services;

// MCA.CFG in the program folder: 41 lines, each value on the line after its section header.
namespace McaConfig {

inline const QString FileName = QStringLiteral("MCA.CFG");
constexpr int LineCount = 41;

// The 41 lines of the file. A number stands with a blank in front (a minus sign instead when
// negative) and one blank after; decimals in their shortest form with the locale's separator.
QStringList Lines(const McaSettings& mca, const QLocale& locale = QLocale());

// Fills the settings from the lines by position, comma or point as decimal separator. Values
// read before a missing line stay. True when all 41 lines were there.
bool ParseLines(const QStringList& lines, McaSettings& mca);

} // namespace McaConfig

// Reads MCA.CFG into state.mca. On failure (missing, short or unreadable file): the message box,
// then the file is written anew from the values in memory. False on failure.
bool ReadMcaConfig(Services& services);

// Replaces MCA.CFG with the 41 lines of state.mca, atomically: a crash or power cut leaves the
// old file or the new one. On failure the message box; false.
bool WriteMcaConfig(Services& services);

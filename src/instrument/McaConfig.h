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

// What the hardware settings dialog can set; a value read from the file is held within it.
struct Range {
    double low;
    double high;
};
constexpr Range HighVoltageRange{0.0, 1500.0}; // V
constexpr Range GainRange{0.5, 100.0};
constexpr Range MinCurrentRange{0.1, 500.0}; // µA
constexpr Range ThresholdRange{0, 1023};     // channel, LLD and ULD
constexpr Range InputR50Range{0, 1};

// The 41 lines of the file. A number stands with a blank in front (a minus sign instead when
// negative) and one blank after; decimals in their shortest form with the locale's separator.
QStringList Lines(const McaSettings& mca, const QLocale& locale = QLocale());

// Fills the settings from the lines by position, comma or point as decimal separator. Values
// read before a missing line stay. Every value is finite and within its type's range, and the
// per-MCA settings within the ranges above. True when all 41 lines were there.
bool ParseLines(const QStringList& lines, McaSettings& mca);

} // namespace McaConfig

// Reads MCA.CFG into state.mca. On failure (missing, short or unreadable file): the message box,
// then the file is written anew from the values in memory. False on failure.
bool ReadMcaConfig(Services& services);

// Replaces MCA.CFG with the 41 lines of state.mca, atomically: a crash or power cut leaves the
// old file or the new one. On failure the message box; false.
bool WriteMcaConfig(Services& services);

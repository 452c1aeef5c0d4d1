#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct Services;

// The check source's reference: the net rate in the window that a check gave right after a
// calibration, when, and which source it was. "Nastavit referenci" records it.
struct QcReference {
    double rate = 0; // s-1
    QDateTime date;
    QString source;
    bool operator==(const QcReference&) const = default;
};

// What the detector's checks are judged by and how long they count.
struct QcSettings {
    double peakTolerancePercent = 2; // the peak's energy within ±this % of 661.59 keV
    double fwhmMaxPercent = 10;      // FWHM at most this % of the energy
    double rateTolerancePercent = 4; // net rate within ±this % of the decayed reference
    double backgroundMax = 10;       // s-1 in the window
    int backgroundSeconds = 60;      // counting times
    int sourceSeconds = 60;
    int chiSquareSeconds = 10; // each count of the chi-square test
    int chiSquareCounts = 20;  // 10 or 20
    double windowLowKev = 596; // the Cs-137 window
    double windowHighKev = 728;
    std::optional<QcReference> reference;
    bool operator==(const QcSettings&) const = default;

    // The tolerances and the reference as compact JSON, kept with every check.
    QString Json() const;
};

// KONTROLA.CFG in the program folder: Windows-1250, CR LF, one "key=value" a line, lines
// starting with ";" are comments. Every key is optional (its default then holds), but an unknown
// key, a key given twice or a value out of its range is an error naming the line: a tolerance
// typed wrong must never be replaced by a default without a word.
namespace QcSettingsFile {

inline const QString FileName = QStringLiteral("KONTROLA.CFG");
// The message of any failed read or write, followed by what went wrong.
inline const QString Failure = QStringLiteral("Nastala chyba při čtení souboru KONTROLA.CFG.");

struct Parsed {
    std::optional<QcSettings> settings;
    QString error; // the line and what is wrong with it
};
Parsed Parse(const QStringList& lines);

struct ReadResult {
    std::optional<QcSettings> settings;
    QStringList lines;
    bool missing = false;
    QString error; // the system's reason, or the line and what is wrong with it
};
ReadResult Read(const QString& path);

// A whole file with its comments, as the build lays it and a missing file is written anew.
QStringList Lines(const QcSettings& settings);
// The lines with the reference keys set to the reference, everything else left as it was
// (a key that is missing is added at the end).
QStringList WithReference(const QStringList& lines, const QcReference& reference);

// The reference date as the file holds it.
QString DateText(const QDateTime& date);

} // namespace QcSettingsFile

// The settings of the program folder. A missing file is reported and written anew from the
// defaults, which are then used; a damaged one is reported and left for the worker to mend, and
// nothing is returned, so no check is judged by a guess.
std::optional<QcSettings> LoadQcSettings(Services& services);

// Sets the reference in KONTROLA.CFG (atomically; the rest of the file stays as it is). A damaged
// file is not touched. Tells the worker on failure.
bool SaveQcReference(Services& services, const QcReference& reference);

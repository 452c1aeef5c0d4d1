#pragma once

#include "instrument/McaProtocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

struct AppState;

// A spectrum in the open formats that spectrum-analysis programs read: ANSI N42.42-2012 XML and
// the IAEA (Maestro) SPE text. Both carry the counts of every channel, the real and live time,
// the start of the count, the energy calibration and what the instrument was. The program's own
// CSV export (SpectrumExport) stays as it is; these files are written beside it.
namespace SpectrumOpenFormats {

inline constexpr const char* N42Namespace = "http://physics.nist.gov/N42/2011/N42";

// What the file says of the instrument.
struct Instrument {
    QString program; // "Tavorin_2k 1.0.0"
    QString mca;     // "MCA-1"
    QString address; // the MCA's answer to "GA"; empty when unknown
    QString station; // the computer's name
    bool demo = false;
};

struct Spectrum {
    std::span<const int32_t> channels; // indexed by channel 1..channelCount; index 0 unused
    int channelCount = 1024;
    double realTime = 0; // seconds
    double liveTime = 0;
    QDateTime start;                     // when the count started
    std::optional<double> kevPerChannel; // energy = channel x keV per channel; none: uncalibrated
    enum class Kind { Foreground, Background, NotSpecified } kind = Kind::Foreground;
    QString title;  // what was counted, in the worker's words
    QString remark; // anything a reader should know (for instance an unknown start)
    Instrument instrument;
};

// The energy calibration as both files write it: E(x) = c0 + c1 x + c2 x^2 with x the channel's
// position counted from 0 (the program's channel 1 is x = 0). The program puts channel n at
// n x keV per channel, so c0 = c1 = keV per channel; without a calibration the energy is the
// channel number (keV per channel 1), as the program's own plots take it.
struct Calibration {
    double c0 = 1;
    double c1 = 1;
    double c2 = 0;
    bool calibrated = false;
};
Calibration CalibrationOf(const Spectrum& spectrum);

QByteArray N42(const Spectrum& spectrum, const QDateTime& created, const QString& uuid);
QByteArray Spe(const Spectrum& spectrum);

// A number as both files write it: the shortest text that reads back as the same double.
QString Number(double value);
// xsd:duration of seconds, "PT12.5S".
QString Duration(double seconds);

struct WriteResult {
    bool ok = false;
    QString n42Path;
    QString spePath;
    QString error; // in Czech, naming the file
};
// baseName.N42 and baseName.SPE into the folder (created when missing), each whole or not at all.
WriteResult Write(const QString& folder, const QString& baseName, const Spectrum& spectrum,
                  const QDateTime& created);

// The spectrum the service screen shows (ShownSpectrum, the last count's times and start) with
// the calibration of MCA.CFG, the active MCA and this computer; now stands in for an unknown
// start (no count in this run of the program).
Spectrum ServiceSpectrum(const AppState& state, const McaProtocol::SpectrumRead& read,
                         const QString& mcaAddress, bool simulated, const QDateTime& now);

// The worker's notice: both file names in the folder SPEKTRA.
QString SavedNotice(const WriteResult& result);

} // namespace SpectrumOpenFormats

#pragma once

#include "instrument/McaCommands.h"

#include <QString>

#include <functional>
#include <map>
#include <random>
#include <vector>

// The demonstration build's instrument: it answers every command without a port, replays test.spk
// from the program folder with a fresh random scaling per channel for every spectrum poll (for a
// check of the detector: the Cs-137 check source of cs137.spk, or the room background of
// pozadi.spk, each counted with Poisson noise around its stored rates), and
// keeps the counting times itself: a count started with "CST" runs half a second per spectrum
// poll and ends when its real time reaches CountTime. Like an MCA it keeps the spectrum of its
// last count, which the final read "GXT1" returns also after the count. The generator is the
// object's own and starts from a fixed seed, so a run can be repeated.
class DemoInstrument {
public:
    static constexpr qint64 MinimumFileSize = 4106; // header and channels 0..1024
    static inline const QString FileName = QStringLiteral("test.spk");
    // The spectra of a check of the detector: the Cs-137 check source, and the room background.
    static inline const QString CheckSourceFile = QStringLiteral("cs137.spk");
    static inline const QString BackgroundFile = QStringLiteral("pozadi.spk");
    static constexpr float PollSeconds = 0.5f;
    // What differs in a measurement on this instrument (McaCommands asks it): its spectra are
    // scaled for samples, so a background series' mean rate is divided by this once more, and
    // the counts of a repeated series fall with the measurement's number (counts / n, rounded),
    // as a decaying sample's would.
    static constexpr double BackgroundDivisor = 100.0;
    static int32_t RepeatedCounts(int32_t counts, int measurementNumber);

    // What one spectrum poll adds to the spectrum; false when there is no spectrum to add.
    using SpectrumSource = std::function<bool(McaProtocol::SpectrumRead&)>;

    explicit DemoInstrument(QString programFolder, std::mt19937::result_type seed = 5489u);
    // With another spectrum source than test.spk (tests).
    explicit DemoInstrument(SpectrumSource source);

    // Adds s / (100 r + 1) to each channel 1..1024 of the spectrum (s stored, r uniform in
    // [0, 1)) and sets TotalCounts to their sum. False, with the spectrum untouched, when test.spk
    // is missing or shorter than MinimumFileSize.
    bool SimulateSpectrum(McaProtocol::SpectrumRead& read);
    // Adds half a second of a stored spectrum's rates (its counts over its counting time) to each
    // channel with Poisson noise, as a detector counts; false, untouched, when the file is missing
    // or short.
    bool SimulateCount(const QString& fileName, McaProtocol::SpectrumRead& read);

    // What lies on the detector: test.spk replays for a sample, the check spectra for a check.
    void SetOnDetector(McaCommands::OnDetector what) { onDetector_ = what; }

    // The answer to a command whose McaState the link has already set (answered, and the spectrum
    // it carries). "CST" starts a count at 0 s with an empty spectrum. While it runs, "GXT0" adds a
    // simulated spectrum, answers with it and, when the next half second reaches countTime, ends
    // the count (McaState 0); that half second passes before the next command. "GXT1", the final
    // read, answers with the spectrum as simulated and closes the count; after the count it
    // answers with the same spectrum. "CSZ" (a calibration) empties the spectrum. Every other
    // command, and "GXT0" outside a count, is answered with nothing to parse. Unanswered: a
    // spectrum poll without a spectrum (test.spk missing or short), which ends the count, and the
    // final read after it.
    McaReply Answer(const QString& name, int32_t countTime, int16_t& mcaState);

private:
    SpectrumSource source_;
    QString programFolder_;
    std::mt19937 random_;
    bool counting_ = false;
    float elapsed_ = 0;
    bool advancePending_ = false;
    bool spectrumMissing_ = false;
    McaProtocol::SpectrumRead spectrum_; // of the count running or the last one
    McaCommands::OnDetector onDetector_ = McaCommands::OnDetector::Sample;
    // The check spectra's rates as read (file name -> counts per second, channels 0..1024).
    std::map<QString, std::vector<double>> checkRates_;
};

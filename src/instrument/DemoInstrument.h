#pragma once

#include <QString>

#include <functional>
#include <random>

struct AppState;
struct InstrumentState;

// The demonstration build's instrument: it answers every command without a port, replays test.spk
// from the program folder with a fresh random scaling per channel for every spectrum poll, and
// keeps the counting times itself: a count started with "CST" runs half a second per spectrum
// poll and ends when its real time reaches CountTime. The generator is the object's own and starts
// from a fixed seed, so a run can be repeated.
class DemoInstrument {
public:
    static constexpr qint64 MinimumFileSize = 4106; // header and channels 0..1024
    static inline const QString FileName = QStringLiteral("test.spk");
    static constexpr float PollSeconds = 0.5f;

    // What one spectrum poll adds to RxSpectrum; false when there is no spectrum to add.
    using SpectrumSource = std::function<bool(InstrumentState&)>;

    explicit DemoInstrument(QString programFolder, std::mt19937::result_type seed = 5489u);
    // With another spectrum source than test.spk (tests).
    explicit DemoInstrument(SpectrumSource source);

    // Adds s / (100 r + 1) to each channel 1..1024 of RxSpectrum (s stored, r uniform in [0, 1)),
    // sets TotalCounts to their sum and ChannelCount to 1024. False, with the state untouched,
    // when test.spk is missing or shorter than MinimumFileSize.
    bool SimulateSpectrum(InstrumentState& state);

    // The answer to a command whose frame and McaState the link has already set. "CST" starts a
    // count at 0 s. While it runs, "GXT0" adds a simulated spectrum and, when the next half second
    // reaches CountTime, ends the count (McaState 0); that half second passes before the next
    // command. "GXT1", the final read, leaves the spectrum as simulated and closes the count.
    // Every other command, and every command outside a count, is answered with nothing to parse.
    // False for a spectrum poll without a spectrum (test.spk missing or short), which ends the
    // count, and for the final read after it.
    bool Answer(const QString& name, AppState& state);

private:
    SpectrumSource source_;
    QString programFolder_;
    std::mt19937 random_;
    bool counting_ = false;
    float elapsed_ = 0;
    bool advancePending_ = false;
    bool spectrumMissing_ = false;
};

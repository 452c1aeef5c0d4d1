#pragma once

#include <QString>

#include <random>

struct InstrumentState;

// The demonstration build's instrument: replays test.spk from the program folder with a fresh
// random scaling per channel. The generator is the object's own and starts from a fixed seed, so
// a run can be repeated.
class DemoInstrument {
public:
    static constexpr qint64 MinimumFileSize = 4106; // header and channels 0..1024
    static inline const QString FileName = QStringLiteral("test.spk");

    explicit DemoInstrument(QString programFolder, std::mt19937::result_type seed = 5489u);

    // Adds s / (100 r + 1) to each channel 1..1024 of RxSpectrum (s stored, r uniform in [0, 1)),
    // sets TotalCounts to their sum and ChannelCount to 1024. False, with the state untouched,
    // when test.spk is missing or shorter than MinimumFileSize.
    bool SimulateSpectrum(InstrumentState& state);

private:
    QString programFolder_;
    std::mt19937 random_;
};

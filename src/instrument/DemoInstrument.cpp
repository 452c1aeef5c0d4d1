#include "instrument/DemoInstrument.h"

#include "core/AppState.h"
#include "core/NumberText.h"
#include "core/RegularFile.h"
#include <QtEndian>

#include <limits>

DemoInstrument::DemoInstrument(QString programFolder, std::mt19937::result_type seed)
    : programFolder_(std::move(programFolder)), random_(seed) {
    source_ = [this](InstrumentState& state) { return SimulateSpectrum(state); };
}

DemoInstrument::DemoInstrument(SpectrumSource source) : source_(std::move(source)) {}

bool DemoInstrument::SimulateSpectrum(InstrumentState& state) {
    // The whole file is read before anything changes, so a short or unreadable file leaves the
    // spectrum as it was.
    RegularFile file(programFolder_ + u'/' + FileName);
    const std::optional<QByteArray> read = file.read(MinimumFileSize);
    if (!read || read->size() < MinimumFileSize)
        return false;
    const QByteArray& bytes = *read;

    // Offset 0: channel count (read, not used); offset 2: a field not used; offset 6: channel 0.
    state.ChannelCount = InstrumentState::Channels;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    int64_t total = 0;
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    for (int i = 1; i <= InstrumentState::Channels; ++i) {
        const double stored = double(qFromLittleEndian<qint32>(data + 6 + 4 * i));
        const double r = uniform(random_);
        int32_t& channel = state.RxSpectrum[size_t(i)];
        channel = NumberText::RoundHalfEven(double(channel) + stored / (100.0 * r + 1.0));
        total += channel;
    }
    state.TotalCounts = int32_t(std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
    return true;
}

bool DemoInstrument::Answer(const QString& name, AppState& state) {
    InstrumentState& inst = state.instrument;
    // The half second of the last spectrum poll passes before whatever comes next: the next
    // poll, the final read or a stop.
    if (advancePending_) {
        advancePending_ = false;
        elapsed_ += PollSeconds;
        inst.RealTime = elapsed_;
        inst.LiveTime = elapsed_;
    }
    if (name == QLatin1String("CST")) {
        counting_ = true;
        elapsed_ = 0;
        inst.RealTime = 0;
        inst.LiveTime = 0;
        spectrumMissing_ = false;
        return true;
    }
    if (!counting_)
        return true; // outside a count nothing changes: there is nothing to parse
    if (name == QLatin1String("GXT0")) {
        if (!source_(inst)) {
            // Without a spectrum the count cannot go on: it ends as a failed read.
            spectrumMissing_ = true;
            inst.McaState = 0;
            return false;
        }
        advancePending_ = true;
        if (elapsed_ + PollSeconds >= float(state.mca.CountTime))
            inst.McaState = 0;
        return true;
    }
    if (name == QLatin1String("GXT1")) {
        counting_ = false;
        if (spectrumMissing_) {
            spectrumMissing_ = false;
            return false;
        }
    }
    return true;
}

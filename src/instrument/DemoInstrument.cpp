/*
 * Stands in for the counting instrument: Answer takes each command name and replies as the
 * instrument would, building spectrum_ from files of the program folder. CST starts a count. Each
 * GXT0 poll during counting adds counts, and the next command advances the elapsed time by
 * PollSeconds. GXT1 returns the final spectrum and ends the count. What is on the detector picks
 * the source: Poisson draws from the cached rates of the check-source or background file, or the
 * spectrum source, which by default adds a randomly scaled spectrum file.
 */
#include "instrument/DemoInstrument.h"

#include "core/NumberText.h"
#include "core/RegularFile.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

DemoInstrument::DemoInstrument(QString programFolder, std::mt19937::result_type seed)
    : programFolder_(std::move(programFolder)), random_(seed) {
    source_ = [this](McaProtocol::SpectrumRead& read) { return SimulateSpectrum(read); };
}

// The spectrum comes from outside; random_ keeps its default seed.
DemoInstrument::DemoInstrument(SpectrumSource source) : source_(std::move(source)) {}

int32_t DemoInstrument::RepeatedCounts(int32_t counts, int measurementNumber) {
    // The counts divided by the number of measurements, e.g. 1000 over 4 gives 250.
    return NumberText::RoundHalfEven(double(counts) / measurementNumber);
}

bool DemoInstrument::SimulateSpectrum(McaProtocol::SpectrumRead& read) {
    // The whole file is read before anything changes, so a short or unreadable file leaves the
    // spectrum as it was.
    RegularFile file(programFolder_ + u'/' + FileName);
    const std::optional<QByteArray> content = file.read(MinimumFileSize);
    if (!content || content->size() < MinimumFileSize)
        return false;
    const QByteArray& bytes = *content;

    // Offset 0: channel count (read, not used); offset 2: a field not used; offset 6: channel 0.
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    int64_t total = 0;
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    // Channels 1 to Channels are read from offset 6 + 4 * i, so channel 0 is never changed.
    for (int i = 1; i <= InstrumentState::Channels; ++i) {
        const double stored = double(qFromLittleEndian<qint32>(data + 6 + 4 * i));
        const double r = uniform(random_);
        int32_t& channel = read.RxSpectrum[size_t(i)];
        // Each stored count is divided by 100r + 1 with r in [0, 1) and added to what the channel
        // already holds; e.g. 500 with r = 0.04 adds 500 / 5 = 100.
        channel = NumberText::RoundHalfEven(double(channel) + stored / (100.0 * r + 1.0));
        total += channel;
    }
    // The sum is kept in 64 bits and clamped, so many full channels cannot overflow the 32-bit
    // total.
    read.TotalCounts = int32_t(std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
    return true;
}

bool DemoInstrument::SimulateCount(const QString& fileName, McaProtocol::SpectrumRead& read) {
    // The rates of a file are computed once per instance and cached; later polls reuse them, so a
    // later change to the file is not seen.
    auto rates = checkRates_.find(fileName);
    if (rates == checkRates_.end()) {
        RegularFile file(programFolder_ + u'/' + fileName);
        const std::optional<QByteArray> content = file.read(MinimumFileSize);
        if (!content || content->size() < MinimumFileSize)
            return false;
        const uchar* data = reinterpret_cast<const uchar*>(content->constData());
        // Offset 2: the counting time of the stored counts, in seconds.
        const double seconds = std::max<qint32>(1, qFromLittleEndian<qint32>(data + 2));
        std::vector<double> perSecond(size_t(InstrumentState::Channels) + 1, 0.0);
        for (int i = 1; i <= InstrumentState::Channels; ++i)
            perSecond[size_t(i)] =
                std::max(0.0, double(qFromLittleEndian<qint32>(data + 6 + 4 * i)) / seconds);
        rates = checkRates_.emplace(fileName, std::move(perSecond)).first;
    }
    int64_t total = 0;
    for (int i = 1; i <= InstrumentState::Channels; ++i) {
        const double mean = rates->second[size_t(i)] * PollSeconds;
        int32_t& channel = read.RxSpectrum[size_t(i)];
        // Each poll adds a Poisson draw with mean rate * PollSeconds; a zero mean is skipped,
        // because std::poisson_distribution needs a positive mean.
        if (mean > 0)
            channel += std::poisson_distribution<int32_t>(mean)(random_);
        total += channel;
    }
    read.TotalCounts = int32_t(std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
    return true;
}

McaReply DemoInstrument::Answer(const QString& name, int32_t countTime, int16_t& mcaState) {
    McaReply reply;
    reply.answered = true;
    // The half second of the last spectrum poll passes before whatever comes next: the next
    // poll, the final read or a stop.
    if (advancePending_) {
        advancePending_ = false;
        elapsed_ += PollSeconds;
        spectrum_.RealTime = elapsed_;
        spectrum_.LiveTime = elapsed_;
    }
    if (name == QLatin1String("CST")) {
        counting_ = true;
        elapsed_ = 0;
        spectrum_.RealTime = 0;
        spectrum_.LiveTime = 0;
        spectrum_.RxSpectrum.fill(0);
        spectrumMissing_ = false;
        return reply;
    }
    if (name == QLatin1String("CSZ")) {
        spectrum_.RxSpectrum.fill(0);
        return reply;
    }
    if (name == QLatin1String("GXT1")) {
        // A failed spectrum during the count leaves this final read unanswered as well, once; both
        // flags are reset for the next count.
        const bool missing = counting_ && spectrumMissing_;
        counting_ = false;
        spectrumMissing_ = false;
        if (missing)
            reply.answered = false;
        else
            reply.spectrum = spectrum_;
        return reply;
    }
    // Any other command, or GXT0 while not counting, gets an answered reply with no spectrum and
    // changes nothing.
    if (!counting_ || name != QLatin1String("GXT0"))
        return reply; // nothing changes: there is nothing to parse
    const bool simulated = onDetector_ == McaCommands::OnDetector::CheckSource
                               ? SimulateCount(CheckSourceFile, spectrum_)
                           : onDetector_ == McaCommands::OnDetector::Nothing
                               ? SimulateCount(BackgroundFile, spectrum_)
                               : source_(spectrum_);
    if (!simulated) {
        // Without a spectrum the count cannot go on: it ends as a failed read.
        spectrumMissing_ = true;
        // mcaState is only ever set to 0: here on a failure, and below when the count time is
        // reached.
        mcaState = 0;
        reply.answered = false;
        return reply;
    }
    advancePending_ = true;
    // Example: with elapsed 9.5 s, a 0.5 s poll and countTime 10, 9.5 + 0.5 >= 10, so this poll is
    // the last one.
    if (elapsed_ + PollSeconds >= float(countTime))
        mcaState = 0;
    reply.spectrum = spectrum_;
    return reply;
}

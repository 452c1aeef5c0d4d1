#pragma once

#include "core/AppState.h"
#include "instrument/DemoInstrument.h"
#include "instrument/McaCommands.h"

#include "VirtualClock.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <vector>

// The MCA of the unit tests, at the level of its commands: it counts a given window rate per live
// second into channel WindowChannel (and a few counts into channel 900, outside any test window)
// and answers the status and spectrum requests from virtual time; each "CST" takes the next rate.
// It can leave the start unanswered, refuse it, fall silent in the polls or fail the final read.
// With demo set it is the demonstration instrument itself, with a spectrum source that adds
// demoCountsPerPoll to the window channel at every poll, as the demonstration build's link is.
class FakeMca final : public McaCommands {
public:
    static constexpr int WindowChannel = 105;

    FakeMca(AppState& state, VirtualClock& clock)
        : state_(state), clock_(clock), demo_([this](McaProtocol::SpectrumRead& read) {
              ++simulations;
              read.RxSpectrum[WindowChannel] += demoCountsPerPoll;
              read.TotalCounts = read.RxSpectrum[WindowChannel];
              return true;
          }) {}

    bool demo = false;              // the demonstration instrument answers
    std::deque<double> windowRates; // counts per second in the window, one per count
    bool answerStart = true;        // false: "CST" is never acknowledged
    bool refuseStart = false;       // the MCA answers "CST;E..."
    bool answerFinalRead = true;
    bool silentPolls = false;    // "GS" and "GXT0" go unanswered
    int demoCountsPerPoll = 100; // what one simulated poll adds to the window channel
    int32_t outsideCounts = 7;   // counts in channel 900, outside the window
    std::vector<QString> sent;
    std::function<void(const QString&)> onSend; // sees every command as it is sent
    int simulations = 0;

    int starts() const { return int(std::count(sent.begin(), sent.end(), QStringLiteral("CST"))); }

    McaReply SendMcaCommand(const QString& name) override {
        sent.push_back(name);
        if (onSend)
            onSend(name);
        InstrumentState& inst = state_.instrument;
        // What the link sets before sending, as for the instrument.
        if (name == QStringLiteral("CST"))
            inst.McaState = 1;
        else if (name == QStringLiteral("CSP"))
            inst.McaState = 2;
        if (demo)
            return demo_.Answer(name, state_.mca.CountTime, inst.McaState);

        McaReply reply;
        reply.answered = true;
        if (name == QStringLiteral("CST")) {
            if (!answerStart)
                return McaReply{};
            if (refuseStart) {
                inst.McaState = 0;
                return reply;
            }
            start_ = clock_.elapsedSeconds();
            rate_ = windowRates.empty() ? 0.0 : windowRates.front();
            if (!windowRates.empty())
                windowRates.pop_front();
            return reply;
        }
        if (name == QStringLiteral("CSP")) {
            inst.McaState = 0; // the MCA's reply
            return reply;
        }
        const double live =
            std::min(clock_.elapsedSeconds() - start_, double(state_.mca.CountTime));
        if (silentPolls && (name == QStringLiteral("GS") || name == QStringLiteral("GXT0")))
            return McaReply{};
        if (name == QStringLiteral("GS")) {
            inst.McaState = live >= state_.mca.CountTime ? 0 : 1;
            return reply;
        }
        if (name == QStringLiteral("GXT0") || (name == QStringLiteral("GXT1") && answerFinalRead)) {
            McaProtocol::SpectrumRead read;
            read.RxSpectrum[WindowChannel] = int32_t(std::lround(rate_ * live));
            read.RxSpectrum[900] = outsideCounts; // outside the window
            read.TotalCounts = read.RxSpectrum[WindowChannel] + outsideCounts;
            read.LiveTime = float(live);
            read.RealTime = float(live);
            reply.spectrum = read;
            return reply;
        }
        return McaReply{};
    }

    bool SimulatedSpectra() const override { return demo; }
    double BackgroundDivisor() const override {
        return demo ? DemoInstrument::BackgroundDivisor : McaCommands::BackgroundDivisor();
    }
    int32_t RepeatedCounts(int32_t counts, int measurementNumber) const override {
        return demo ? DemoInstrument::RepeatedCounts(counts, measurementNumber) : counts;
    }

private:
    AppState& state_;
    VirtualClock& clock_;
    DemoInstrument demo_;
    double start_ = 0;
    double rate_ = 0;
};

#pragma once

#include "core/AppState.h"
#include "measurement/MeasurementInstrument.h"
#include "measurement/MeasurementScreens.h"
#include "measurement/ResultPresentation.h"
#include "measurement/ResultStorage.h"

#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <vector>

// The channel that the fakes put every window count into, and the window DrawMeasurementPlot sums.
constexpr int FakeWindowChannel = 105;

// An MCA that counts a given window rate per live second; each "CST" takes the next rate.
// In the demonstration build it answers as the link does there: every command true, nothing read.
class FakeMca final : public MeasurementInstrument {
public:
    FakeMca(AppState& state, VirtualClock& clock) : state_(state), clock_(clock) {}

    std::deque<double> windowRates; // counts per second in the window, one per count
    bool answerStart = true;        // false: "CST" is never acknowledged
    bool refuseStart = false;       // the MCA answers "CST;E..."
    bool answerFinalRead = true;
    bool silentPolls = false;    // "GS" and "GXT0" go unanswered
    int demoCountsPerPoll = 100; // what one SimulateSpectrum adds to the window channel
    std::vector<QString> sent;
    int simulations = 0;

    int starts() const { return int(std::count(sent.begin(), sent.end(), QStringLiteral("CST"))); }

    bool SendMcaCommand(const QString& name) override {
        sent.push_back(name);
        InstrumentState& inst = state_.instrument;
        const bool demo = state_.shell.DemoMode == 1;
        if (name == QStringLiteral("CST")) {
            inst.McaState = 1;
            if (demo)
                return true;
            if (!answerStart)
                return false;
            if (refuseStart) {
                inst.McaState = 0;
                return true;
            }
            start_ = clock_.elapsedSeconds();
            rate_ = windowRates.empty() ? 0.0 : windowRates.front();
            if (!windowRates.empty())
                windowRates.pop_front();
            return true;
        }
        if (name == QStringLiteral("CSP")) {
            inst.McaState = 2;
            if (!demo)
                inst.McaState = 0; // the MCA's reply
            return true;
        }
        if (demo)
            return true;
        const double live =
            std::min(clock_.elapsedSeconds() - start_, double(state_.mca.CountTime));
        if (silentPolls && (name == QStringLiteral("GS") || name == QStringLiteral("GXT0")))
            return false;
        if (name == QStringLiteral("GS")) {
            inst.McaState = live >= state_.mca.CountTime ? 0 : 1;
            return true;
        }
        if (name == QStringLiteral("GXT0") || (name == QStringLiteral("GXT1") && answerFinalRead)) {
            inst.RxSpectrum[FakeWindowChannel] = int32_t(std::lround(rate_ * live));
            inst.RxSpectrum[900] = 7; // outside the window
            inst.TotalCounts = inst.RxSpectrum[FakeWindowChannel] + 7;
            inst.LiveTime = float(live);
            inst.RealTime = float(live);
            return true;
        }
        return false;
    }

    bool SimulateSpectrum() override {
        ++simulations;
        state_.instrument.RxSpectrum[FakeWindowChannel] += demoCountsPerPoll;
        state_.instrument.TotalCounts = state_.instrument.RxSpectrum[FakeWindowChannel];
        return true;
    }

private:
    AppState& state_;
    VirtualClock& clock_;
    double start_ = 0;
    double rate_ = 0;
};

// The screens of the measurement, scripted: answers of Form8, Form9 and the result windows,
// and "STOP" pressed in the counting window when the test says so.
class FakeScreens final : public MeasurementScreens {
public:
    explicit FakeScreens(AppState& state) : state_(&state) {
        panel.kitName = QStringLiteral(" Pertechnetát");
        panel.nuclideName = QStringLiteral(" Tc-99m");
        panel.methodName = QStringLiteral("CHROMATOGRAFIE I");
        panel.cistota = QStringLiteral("95");
        panel.necistota = QStringLiteral("5");
        panel.par1 = QStringLiteral("1,5");
        panel.par2 = QStringLiteral("0");
        panel.serviceHighVoltage = QStringLiteral("800");
    }

    std::deque<BackgroundAnswer> backgroundAnswers;
    std::deque<SampleTimeAnswer> sampleAnswers;
    std::deque<uint8_t> resultAnswers;
    std::vector<ResultPresentation> results;
    // Counting windows shown: title and measurement number, one entry per count.
    struct Count {
        QString title;
        int number = 0;
        int shows = 0;
    };
    std::vector<Count> counts;
    // Presses "STOP" at the given show of the counting window of the count whose title
    // contains the text and whose measurement number matches (0: any).
    void stopAt(const QString& titleContains, int number, int show) {
        stops_.push_back({titleContains, number, show});
    }

    PanelTexts panel;
    std::map<int, QString> labels;
    bool startEnabled = true;
    bool panelButtonsEnabled = true;
    bool mcaSwitchEnabled = true;
    bool toolbarEnabled = true;
    bool countingOpen = false;
    int kitRegisterShown = 0;
    int serviceStops = 0;

    BackgroundAnswer AskBackground() override {
        EXPECT_FALSE(mcaSwitchEnabled) << "MCA12 must be off while Form8 is open";
        if (backgroundAnswers.empty()) {
            ADD_FAILURE() << "unexpected Form8";
            return {};
        }
        const BackgroundAnswer a = backgroundAnswers.front();
        backgroundAnswers.pop_front();
        return a;
    }
    SampleTimeAnswer AskSampleTime(int sampleTime) override {
        sampleTimesOffered.push_back(sampleTime);
        if (sampleAnswers.empty()) {
            ADD_FAILURE() << "unexpected Form9";
            return {};
        }
        const SampleTimeAnswer a = sampleAnswers.front();
        sampleAnswers.pop_front();
        return a;
    }
    std::vector<int> sampleTimesOffered;

    void ShowCountingWindow(const PromptSpec& promptSpec) override {
        EXPECT_FALSE(panelButtonsEnabled) << "Start and Storno must be off during a count";
        EXPECT_EQ(promptSpec.button1, QStringLiteral("STOP"));
        EXPECT_FALSE(promptSpec.button2Visible);
        const int number = promptSpec.text.section(QStringLiteral("Číslo měření : "), 1)
                               .section(QStringLiteral("\r\n"), 0, 0)
                               .toInt();
        if (countClosed_)
            counts.push_back({promptSpec.title, number, 0});
        countingOpen = true;
        countClosed_ = false;
        Count& c = counts.back();
        ++c.shows;
        for (const auto& s : stops_)
            if (c.title.contains(s.title) && (s.number == 0 || s.number == c.number) &&
                s.show == c.shows)
                state_->shell.PromptResult = 1;
    }
    void CloseCountingWindow() override {
        countingOpen = false;
        countClosed_ = true;
    }

    uint8_t ShowResult(const ResultPresentation& presentation) override {
        results.push_back(presentation);
        if (resultAnswers.empty()) {
            ADD_FAILURE() << "unexpected result window";
            return 1;
        }
        const uint8_t a = resultAnswers.front();
        resultAnswers.pop_front();
        return a;
    }

    PanelTexts Panel() const override { return panel; }
    void SetPanelLabel(int index, const QString& text) override { labels[index] = text; }
    // Replaces the fixed window of DrawMeasurementPlot (the end-to-end run draws the real plot).
    std::function<void()> draw;
    void DrawMeasurementPlot() override {
        ++drawings;
        if (draw) {
            draw();
            return;
        }
        const auto& s = state_->instrument.ShownSpectrum;
        int32_t sum = 0;
        for (int i = 100; i <= 110 && i < int(s.size()); ++i)
            sum += s[size_t(i)];
        state_->instrument.PeakWindowCounts = sum;
    }
    int drawings = 0;
    bool StartEnabled() const override { return startEnabled; }
    void SetPanelButtonsEnabled(bool enabled) override { panelButtonsEnabled = enabled; }
    void SetMcaSwitchEnabled(bool enabled) override { mcaSwitchEnabled = enabled; }
    void SetToolbarPanelEnabled(bool enabled) override { toolbarEnabled = enabled; }
    void ShowKitRegister() override { ++kitRegisterShown; }
    void ServiceCountStopped() override { ++serviceStops; }

private:
    struct Stop {
        QString title;
        int number;
        int show;
    };
    AppState* state_;
    std::vector<Stop> stops_;
    bool countClosed_ = true;
};

// The results table in memory; it can be told to fail the next stores.
class FakeStorage final : public ResultStorage {
public:
    std::vector<ResultRecord> rows;
    int failures = 0; // how many of the next stores fail
    int attempts = 0;

    bool Store(ResultRecord& row, bool alreadyTried, QString* error) override {
        ++attempts;
        triedFlags.push_back(alreadyTried);
        if (failures > 0) {
            --failures;
            if (error)
                *error = QStringLiteral("database is locked");
            return false;
        }
        int32_t largest = 0;
        for (const auto& r : rows)
            largest = std::max(largest, r.ID);
        row.ID = largest + 1;
        rows.push_back(row);
        return true;
    }
    std::vector<bool> triedFlags;
};

#pragma once

#include "core/AppState.h"
#include "measurement/MeasurementKit.h"
#include "measurement/MeasurementScreens.h"
#include "measurement/ResultPresentation.h"
#include "measurement/ResultStorage.h"

#include "FakeMca.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <vector>

// The channel that the fake MCA puts every window count into. The test kit's nuclide window
// (HandOverTestKit) covers it.
constexpr int FakeWindowChannel = FakeMca::WindowChannel;

// The kit that the register hands over in these tests: " Pertechnetát", method 1, Tc-99m with a
// window of channels 100..110 (PeakCentre 0 takes keV as channels), limits 95 / 5 / 1.5 / 0.
inline void HandOverTestKit(AppState& state) {
    state.shell.Nuclides = {NuclideRecord{1, QStringLiteral("Tc-99m"), 100, 110}};
    state.mca.PeakCentre = 0;
    state.kits.SelectedKit = KitRecord{1, QString::fromUtf8("Pertechnetát"), 1, 95, 5, 0, 1.5f, 0};
}

// The kit as the register's "Start" hands it over: the register's chosen kit (SelectedKit).
inline MeasurementKit HandedOver(const AppState& state) {
    return MeasurementKit::From(state.kits.SelectedKit, state.shell.Nuclides);
}

// The screens of the measurement, scripted: answers of Form8, Form9 and the result windows,
// and "STOP" pressed in the counting window when the test says so.
class FakeScreens final : public MeasurementScreens {
public:
    explicit FakeScreens(AppState&) {}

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

    void ShowCountingWindow(const PromptRequest& promptRequest) override {
        EXPECT_FALSE(panelButtonsEnabled) << "Start and Storno must be off during a count";
        EXPECT_EQ(promptRequest.button1, QStringLiteral("STOP"));
        EXPECT_FALSE(promptRequest.button2Visible);
        const int number = promptRequest.text.section(QStringLiteral("Číslo měření : "), 1)
                               .section(QStringLiteral("\r\n"), 0, 0)
                               .toInt();
        if (countClosed_) {
            counts.push_back({promptRequest.title, number, 0});
            stopRequested_ = false; // a window opened anew
        }
        countingOpen = true;
        countClosed_ = false;
        Count& c = counts.back();
        ++c.shows;
        for (const auto& s : stops_)
            if (c.title.contains(s.title) && (s.number == 0 || s.number == c.number) &&
                s.show == c.shows)
                stopRequested_ = true;
    }
    bool StopRequested() const override { return stopRequested_; }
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

    void SetPanelLabel(int index, const QString& text) override { labels[index] = text; }
    // The frames drawn into graf0, in order.
    void DrawMeasurementPlot(const PlotMath::PlotFrame& frame) override { drawn.push_back(frame); }
    std::vector<PlotMath::PlotFrame> drawn;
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
    std::vector<Stop> stops_;
    bool countClosed_ = true;
    bool stopRequested_ = false;
};

// The results table in memory; it can be told to fail the next stores.
class FakeStorage final : public ResultStorage {
public:
    std::vector<ResultRecord> rows;
    int failures = 0; // how many of the next stores fail
    int attempts = 0;

    std::vector<std::vector<StoredCount>> counts; // of every stored row

    using ResultStorage::Store;
    bool Store(ResultRecord& row, const std::vector<StoredCount>& rowCounts, bool alreadyTried,
               QString* error) override {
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
        counts.push_back(rowCounts);
        return true;
    }
    std::vector<bool> triedFlags;
};

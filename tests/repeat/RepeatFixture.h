/*
 * Builds one test fixture that connects a RepeatScreen to fakes which record what they are given.
 * QuietServiceView and FakeRepeatView store what the screen sets instead of drawing it, FakeMca
 * answers the acquisition cycle under a VirtualClock, and FakeDialogs answers scripted messages.
 * Members are declared so that dir, state, clock, dialogs and status exist before services is
 * built from them, and services and mca exist before cycle. The constructor then fills the state,
 * sets the host callbacks and only after that creates the screen. Tests type the fields with Type,
 * may record count start times with RecordStarts, and then read the view, the table, the state and
 * TEMP.CSV.
 */
#pragma once

#include "FakeDialogs.h"
#include "FakeMca.h"
#include "VirtualClock.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "repeat/RepeatFiles.h"
#include "repeat/RepeatScreen.h"
#include "repeat/RepeatView.h"
#include "repeat/TimerStuff.h"
#include "spectrum/AcquisitionCycle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

// The service panel as the counts see it: nothing drawn, the locks recorded.
class QuietServiceView final : public AcquisitionView {
public:
    // The counter stands in for a drawn plot, so a test can see that the service plot was asked to
    // redraw.
    void DrawServicePlot(const PlotMath::PlotFrame&) override { ++drawings; }
    void ShowCountLabels(const QString&, const QString&) override {}
    // Only the last value set for each command is kept, so a test reads whether the command ended
    // up locked or free.
    void SetCommandEnabled(Command command, bool on) override { enabled[command] = on; }
    int drawings = 0;
    std::map<Command, bool> enabled;
};

// Frm_opak without widgets.
class FakeRepeatView final : public RepeatView {
public:
    // The index is the field's position as Type fills it: 0 counting time, 1..3 hh, mm, ss, 4 STOP
    // rate.
    QString FieldText(int index) const override { return fields[size_t(index)]; }
    void SetFieldText(int index, const QString& text) override { fields[size_t(index)] = text; }
    void FocusField(int index) override { focused = index; }
    void SetNuclideList(const QStringList& list, int current) override {
        names = list;
        nuclide = current;
    }
    // Gives an empty string while nothing is chosen (nuclide -1) or when the chosen position lies
    // past the end of the list.
    QString NuclideText() const override {
        return nuclide >= 0 && nuclide < names.size() ? names[nuclide] : QString();
    }
    void SetButtonEnabled(int index, bool on) override { buttons[size_t(index)] = on; }
    // Each write to label 2 is counted, so a test can count the passes of the wait's countdown.
    void SetStatusLabel(int index, const QString& text) override {
        labels[size_t(index)] = text;
        if (index == 2)
            ++countdowns;
    }
    void ScrollTableTo(int row) override { topRow = row; }
    void SetCurrentCell(int row, int column) override { current = {row, column}; }
    void CloseScreen() override { closed = true; }
    void HideScreen() override { hidden = true; }

    std::array<QString, 5> fields;
    QStringList names;
    int nuclide = -1;
    int focused = -1;
    // All buttons read as disabled until the screen enables them.
    std::array<bool, 8> buttons{};
    std::array<QString, 3> labels;
    int countdowns = 0;
    // Starts at 1 and changes only when the screen scrolls the table.
    int topRow = 1;
    std::pair<int, int> current{0, 0};
    bool closed = false;
    bool hidden = false;
};

// A program folder, virtual time, scripted dialogs, the scripted MCA at the level of its
// commands, the real acquisition cycle and the screen's commands over them. The nuclide window
// 100..110 keV with PeakCentre 0 is channels 100..110, where the MCA counts.
class RepeatFixture : public ::testing::Test {
protected:
    // QTemporaryDir replaces the XXXXXX to make a unique folder, under the system temp path by
    // default or under the given folder.
    explicit RepeatFixture(const QString& folder = QString())
        : dir(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/repeat-XXXXXX")
                               : folder + QStringLiteral("/repeat-XXXXXX")) {
        // 1025 zero entries, so indices 0..1024 are valid.
        state.instrument.ShownSpectrum.assign(1025, 0);
        // Position 0 is the window the scripted MCA counts in; position 1 gives the tests a second
        // entry to switch to.
        state.shell.Nuclides = {NuclideRecord{1, QStringLiteral("Tc-99m"), 100, 110},
                                NuclideRecord{9, QStringLiteral("Cs-137"), 596, 728}};
        state.mca.PeakCentre = 0;
        // The callbacks capture this, so they read and change the fixture's own state whenever the
        // screen calls them.
        host.ServiceNuclideCount = [this] { return int(state.shell.Nuclides.size()); };
        host.SelectServiceNuclide = [this](int p) {
            // Every position pushed to the service screen is recorded, so tests can check which
            // nuclide was chosen and in what order.
            selected.push_back(p);
            state.plot.SelectedNuclide = int16_t(p);
        };
        host.LaunchSystemKeyboard = [this] { ++keyboards; };
        // Created last because the screen keeps references to services, cycle, service, view,
        // timers and host, which must already exist and have their callbacks set.
        screen = std::make_unique<RepeatScreen>(services, cycle, service, view, timers, host);
    }

    // The fields as the worker types them: counting time, hh, mm, ss, STOP rate.
    void Type(const QString& count, const QString& h, const QString& m, const QString& s,
              const QString& stop = QStringLiteral("0")) {
        // All five fields are replaced at once; the STOP rate defaults to "0".
        view.fields = {count, h, m, s, stop};
    }

    // Virtual seconds at which each count was started ("CST").
    std::vector<double> starts;
    void RecordStarts() {
        // This replaces any earlier onSend hook. Each CST appends the virtual time, so tests can
        // measure the gaps between counts.
        mca.onSend = [this](const QString& name) {
            if (name == QStringLiteral("CST"))
                starts.push_back(clock.elapsedSeconds());
        };
    }

    QString path(const QString& name) const { return dir.path() + u'/' + name; }
    QStringList LogLines() const {
        return TextFile::ReadLines(path(QStringLiteral("TEMP.CSV"))).lines;
    }
    // Forwards to the current screen, so after a test builds a new screen it reaches that screen's
    // table.
    RepeatTable& table() { return screen->table(); }

    // Declared first because services below is built from dir.path().
    QTemporaryDir dir;
    AppState state;
    VirtualClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    // Built from members declared above it; moving it higher would build it from objects that do
    // not exist yet.
    Services services{state, clock, dialogs, status, dir.path()};
    FakeMca mca{state, clock};
    AcquisitionCycle cycle{services, mca};
    QuietServiceView service;
    FakeRepeatView view;
    // The timers run on the virtual clock; tests expect Registrations() back at 0 once a wait
    // ends.
    TimerStuff timers{clock};
    RepeatHost host;
    std::vector<int> selected;
    int keyboards = 0;
    // Held by pointer so a test can build a fresh screen over the same fakes and state.
    std::unique_ptr<RepeatScreen> screen;
};

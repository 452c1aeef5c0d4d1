/*
 * Test doubles and fixtures for the service screen tests. McaModel answers frames on a FakeLine
 * from virtual time, FakeServiceView records whatever the screen shows, and ServiceFixture wires
 * line, model, McaLink, view and ServiceScreen together with fixed MCA settings. Members are built
 * in declaration order, so the line exists before the model hooks its responder, and the
 * demonstration flag is set before the link decides whether to get a DemoInstrument.
 */
#pragma once

#include "../instrument/FakeSerialPort.h"
#include "SpectrumTestSupport.h"
#include "TestServices.h"

#include "instrument/DemoInstrument.h"
#include "instrument/McaLink.h"
#include "spectrum/ServiceScreen.h"
#include "spectrum/ServiceView.h"
#include "spectrum/SpectrumPlot.h"

#include <QDataStream>
#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

// A small MCA behind the in-memory line: counts for the preset time, answers the status and
// spectrum requests from virtual time, and can refuse, be busy or fall silent.
class McaModel {
public:
    // Taking over line.responder means every frame written to the line is answered here. Channels
    // 450 to 570 count 200 per second and the rest of 1 to 1023 count 10; channels 0 and 1024 keep
    // a zero rate.
    McaModel(FakeLine& line, Clock& clock) : clock_(clock) {
        line.responder = [this](FakeLine& l, const QByteArray& frame) { Answer(l, frame); };
        for (int i = 1; i <= 1023; ++i)
            rate[size_t(i)] = i >= 450 && i <= 570 ? 200 : 10; // counts per second
    }

    // One logged request, with the virtual time it arrived.
    struct Received {
        double at;
        QString text; // the command text between the address and the CR
    };
    std::vector<Received> received;
    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const auto& r : received)
            out.push_back(r.text);
        return out;
    }

    // Requests from this virtual time on are logged but not answered: infinity answers all, 0
    // answers none.
    double silentFrom = std::numeric_limits<double>::infinity();
    QString startAnswer = QStringLiteral("CST;0"); // "CST;E12" refuses, "CST;busy" is busy
    std::array<int32_t, 1025> rate{};

    // Seconds counted since the accepted start, capped at the preset, so counting ends by itself.
    double Elapsed() const {
        if (!started_)
            return 0;
        return std::min(clock_.elapsedSeconds() - startedAt_, double(preset_));
    }
    bool Counting() const { return started_ && !stopped_ && Elapsed() < preset_; }
    // Counts are rate times counting time, rounded; after a stop the time is frozen, so 10 per
    // second over 2 seconds reads 20.
    int32_t Channel(int i) const {
        const double t = stopped_ ? stoppedElapsed_ : Elapsed();
        return int32_t(std::lround(rate[size_t(i)] * t));
    }

private:
    void Answer(FakeLine& line, const QByteArray& frame) {
        const QString f = QString::fromLatin1(frame);
        // A #GA frame carries no address; otherwise the leading # and two-digit address and the
        // trailing CR are cut, so #01GS with its CR gives GS.
        const QString text =
            f.startsWith(QLatin1String("#GA")) ? QStringLiteral("GA") : f.mid(3).chopped(1);
        // Logged before the silence check, so unanswered requests still show in received.
        received.push_back({clock_.elapsedSeconds(), text});
        if (clock_.elapsedSeconds() >= silentFrom)
            return;
        QString reply;
        if (text == QLatin1String("GA")) {
            reply = QStringLiteral("!GA01");
        } else if (text.startsWith(QLatin1String("CST;"))) {
            reply = QStringLiteral("!01") + startAnswer;
            // Only the accepting answer starts counting; the preset is the third field, 2 in
            // CST;0;2.
            if (startAnswer == QLatin1String("CST;0")) {
                started_ = true;
                stopped_ = false;
                startedAt_ = clock_.elapsedSeconds();
                preset_ = text.section(u';', 2).toInt();
            }
        } else if (text.startsWith(QLatin1String("CSP"))) {
            // A stop is acknowledged and freezes the counts only while counting; otherwise the
            // reply is NA.
            reply = Counting() ? QStringLiteral("!01CSP;0") : QStringLiteral("!01CSP;NA");
            if (Counting()) {
                stoppedElapsed_ = Elapsed();
                stopped_ = true;
            }
        } else if (text == QLatin1String("GS")) {
            reply = Counting() ? QStringLiteral("!01GS;0100") : QStringLiteral("!01GS;0000");
        } else if (text.startsWith(QLatin1String("GXT;"))) {
            const double t = stopped_ ? stoppedElapsed_ : Elapsed();
            int64_t total = 0;
            QString values;
            // The reply carries the total of channels 1 to 1023, the counting time, that time
            // times 980 rounded, then each channel value followed by a bar.
            for (int i = 1; i <= 1023; ++i) {
                total += Channel(i);
                values += QString::number(Channel(i)) + u'|';
            }
            reply = QStringLiteral("!01GXT;0;0;%1;0;%2;%3;")
                        .arg(total)
                        .arg(t)
                        .arg(std::lround(t * 980)) +
                    values;
        } else if (text == QLatin1String("GN;HW")) {
            reply = QStringLiteral("!01GN;HW;LLD=20;ULD=1023;MI=10;ZES=1500;HV=1600;");
        } else {
            // Any other command is acknowledged by echoing its first field with OK, so SN;HV=1600
            // gets !01SN;OK.
            reply = QStringLiteral("!01") + text.section(u';', 0, 0) + QStringLiteral(";OK");
        }
        line.send((reply + u'\r').toLatin1(), 0.02);
    }

    Clock& clock_;
    bool started_ = false;
    bool stopped_ = false;
    double startedAt_ = 0;
    double stoppedElapsed_ = 0;
    int preset_ = 0;
};

// The service panel without widgets: records what the commands show, draws with the real plot
// so that PeakWindowCounts comes out as on the screen.
class FakeServiceView final : public ServiceView {
public:
    // Every command starts enabled, so a test sees which ones the screen turns off.
    explicit FakeServiceView(AppState& state) : state_(state) {
        for (Command command : Commands::All)
            enabled[command] = true;
    }

    // Drawing goes through the real SpectrumPlot on the shared state, so plot results match what
    // the screen would draw.
    void DrawServicePlot(const PlotMath::PlotFrame& frame) override {
        plot.Draw(state_.plot, state_.instrument.ShownSpectrum, frame, state_.plot.LogScale);
        lastFrame = frame;
    }
    void ShowCountLabels(const QString& timeText, const QString& countsText) override {
        timeLabels.push_back(timeText);
        countLabels.push_back(countsText);
    }
    void SetCommandEnabled(Command command, bool on) override { enabled[command] = on; }
    void ShowPanel() override { panelShown = true; }
    QString FieldText(int field) const override { return fields[size_t(field)]; }
    void SetFieldText(int field, const QString& text) override { fields[size_t(field)] = text; }
    void FocusField(int field) override { focused = field; }
    void SetEditingLayout(bool on, int field) override {
        editing = on;
        // yellowField falls back to 0 when editing ends.
        yellowField = on ? field : 0;
    }
    void SetToolbarEnabled(int flag) override { toolbarFlag = flag; }
    void SetToolbarPanelEnabled(bool on) override { toolbarPanel.push_back(on); }
    void OpenHardwareLog() override { hardwareLog = QStringLiteral("<opened>"); }
    void AppendHardwareLog(const QString& text) override { hardwareLog += text; }

    SpectrumPlot plot{SpectrumPlot::Kind::Service};
    PlotMath::PlotFrame lastFrame; // as drawn last
    std::vector<QString> timeLabels;
    std::vector<QString> countLabels;
    std::map<Command, bool> enabled;
    std::array<QString, 6> fields;
    bool panelShown = false;
    bool editing = false;
    int yellowField = 0;
    int focused = 0;
    // Stays -1 until the screen sets the toolbar.
    int toolbarFlag = -1;
    std::vector<bool> toolbarPanel; // Picture1, each change in order
    QString hardwareLog;

private:
    AppState& state_;
};

// The common fixture with the in-memory MCA and the service commands over them; with
// demonstration, the link talks to the demonstration instrument (test.spk in the program folder)
// instead, as in the demonstration build.
class ServiceFixture : public ServicesTest {
protected:
    // Address 01 matches the model's replies. HighVoltage[1] of 750 is what field 1 shows before
    // tests clear it with three Backspaces, and the peak and count settings give the field texts
    // the tests expect.
    explicit ServiceFixture(bool demonstration = false) : demonstration_(demonstration) {
        link.SetMcaAddress(QStringLiteral("01"));
        state.instrument.McaConnected = -1;
        state.instrument.ShownSpectrum.assign(1025, 0);
        state.shell.Nuclides.push_back({1, QStringLiteral("Tc-99m"), 600, 720});
        state.mca.PeakCentre = 512;
        state.mca.PeakLeft = 480;
        state.mca.PeakRight = 540;
        state.mca.CountTime = 10;
        state.mca.HighVoltage[1] = 750;
        state.mca.CommPortNumber = 1;
        state.mca.CommSettings = QStringLiteral("115200,n,8,1");
    }

    // Writes the demonstration spectrum file little-endian: a 16-bit 1024, two 32-bit zeros, then
    // 1024 equal 32-bit channel values.
    void WriteTestSpk(int32_t perChannel) {
        QFile file(path(QStringLiteral("test.spk")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        out.setByteOrder(QDataStream::LittleEndian);
        out << qint16(1024) << qint32(0) << qint32(0);
        for (int i = 1; i <= 1024; ++i)
            out << qint32(perChannel);
    }

    // Declared before link so it is already set when link's initializer reads it.
    const bool demonstration_;
    FakeLine line{clock};
    McaModel mca{line, clock};
    // With demonstration the link gets a DemoInstrument on the fixture folder, otherwise nullptr
    // and only the fake line.
    McaLink link{services, line.factory(),
                 demonstration_ ? std::make_unique<DemoInstrument>(folder.path()) : nullptr};
    FakeServiceView view{state};
    ServiceScreen screen{services, link, view};
};

// The same in the demonstration build.
class DemoServiceFixture : public ServiceFixture {
protected:
    DemoServiceFixture() : ServiceFixture(true) {}
};

// The log TEMP.CSV of a repeated measurement of the demonstration build, in virtual time, compared
// with a reference file: the demonstration instrument replays test.spk and its counts fall with
// the measurement's number.

#include "RepeatFixture.h"

#include "instrument/DemoInstrument.h"
#include "instrument/McaLink.h"

#include "Reference.h"

#include <QDataStream>

namespace {

TEST(RepeatReference, DemonstrationSeriesLog) {
    QTemporaryDir dir;
    AppState state;
    state.instrument.ShownSpectrum.assign(1025, 0);
    state.shell.Nuclides = {NuclideRecord{1, QStringLiteral("Tc-99m"), 100, 110}};
    state.mca.PeakCentre = 0;
    {
        QFile spk(dir.filePath(QStringLiteral("test.spk")));
        ASSERT_TRUE(spk.open(QIODevice::WriteOnly));
        QDataStream out(&spk);
        out.setByteOrder(QDataStream::LittleEndian);
        // The header is a qint16 of 1024 followed by two qint32 zeros, all little-endian, then one
        // qint32 for each channel.
        out << qint16(1024) << qint32(0) << qint32(0);
        // Channels 98..112 hold 3000 + 11·i (channel 100 holds 4100), far above the background of
        // 15 + i mod 5 (15..19), so the 100..110 window carries almost all of the counts.
        for (int i = 1; i <= 1024; ++i)
            out << qint32(i >= 98 && i <= 112 ? 3000 + 11 * i : 15 + i % 5);
    }
    VirtualClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, dir.path()};
    // The port factory returns no serial port, and the DemoInstrument is given the folder that
    // holds test.spk, so the counts come from that file.
    McaLink link(
        services, [] { return std::unique_ptr<SerialPort>(); },
        std::make_unique<DemoInstrument>(dir.path()));
    AcquisitionCycle cycle(services, link);
    QuietServiceView service;
    FakeRepeatView view;
    TimerStuff timers(clock);
    RepeatHost host;
    host.ServiceNuclideCount = [&state] { return int(state.shell.Nuclides.size()); };
    host.SelectServiceNuclide = [&state](int p) { state.plot.SelectedNuclide = int16_t(p); };
    host.LaunchSystemKeyboard = [] {};
    RepeatScreen screen(services, cycle, service, view, timers, host);

    screen.Open();
    // Count 3 s, wait 00:00:04, STOP rate 0.
    view.fields = {QStringLiteral("3"), QStringLiteral("00"), QStringLiteral("00"),
                   QStringLiteral("04"), QStringLiteral("0")};
    // StartMeasurement returns only once this stop at 60 virtual seconds has run, so the log holds
    // every count started before then.
    clock.at(60.0, [&screen] { screen.StopMeasurement(); });
    screen.StartMeasurement();

    QFile log(dir.filePath(QStringLiteral("TEMP.CSV")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The whole log as bytes is handed to Reference::Expect together with the name of the
    // reference file.
    Reference::Expect(log.readAll(), QStringLiteral("repeat_temp_demo.CSV"));
}

} // namespace

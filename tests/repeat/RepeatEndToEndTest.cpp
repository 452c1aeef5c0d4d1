// A short repeated measurement of the instrument build against the MCA simulator on a
// pseudo-terminal, through the real serial port, in real time: three counts of 2 s with a wait of
// 2 s between them.

#include "RepeatFixture.h"
#include "SimulatorProcess.h"

#include "core/RealClock.h"
#include "instrument/McaLink.h"
#include "instrument/RealSerialPort.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace {

TEST(RepeatEndToEnd, ThreeCountsWithATwoSecondWait) {
    if (!QFileInfo::exists(SimulatorProcess::Program()))
        GTEST_SKIP() << "mca-sim is not built";
    SimulatorProcess simulator({QStringLiteral("--nuclide"), QStringLiteral("Tc-99m")});
    ASSERT_FALSE(simulator.path().isEmpty()) << "mca-sim did not start";

    QTemporaryDir folder;
    AppState state;
    RealClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
    ASSERT_TRUE(TextFile::WriteLines(services.path(RealSerialPort::PortMapFileName),
                                     {QStringLiteral("1=") + simulator.path()}));
    state.shell.Nuclides = {NuclideRecord{0, QStringLiteral("Tc-99m"), 120, 160}};
    state.mca.PeakCentre = 0; // the simulator's gain 1 puts keV on channels
    state.mca.ActiveMca = 1;
    state.mca.HighVoltage[1] = 800;
    state.mca.Gain[1] = 1;
    state.mca.UldThreshold[1] = 1023;
    state.instrument.ShownSpectrum.assign(1025, 0);
    McaLink link(services, RealSerialPort::Factory(folder.path()));
    link.ConnectMca();
    ASSERT_EQ(state.instrument.McaConnected, -1);

    AcquisitionCycle cycle(services, link);
    QuietServiceView service;
    FakeRepeatView view;
    TimerStuff timers(clock);
    RepeatHost host;
    RepeatScreen screen(services, cycle, service, view, timers, host);
    screen.Open();
    view.fields = {QStringLiteral("2"), QStringLiteral("00"), QStringLiteral("00"),
                   QStringLiteral("02"), QStringLiteral("0")};

    // "Stop měření" while the third count runs: it is finished and entered first.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (state.repeat.RepeatNumber >= 3 && screen.SeriesRunning())
            screen.StopMeasurement();
    });
    stopper.start(100);
    screen.StartMeasurement();

    EXPECT_TRUE(dialogs.seen.empty());
    const QStringList log = TextFile::ReadLines(services.path(QStringLiteral("TEMP.CSV"))).lines;
    ASSERT_EQ(log.size(), 3);
    QDateTime previous;
    for (int row = 1; row <= 3; ++row) {
        const RepeatTable::Row cells = screen.table().RowAt(row);
        EXPECT_EQ(cells[0], QString::number(row));
        EXPECT_GT(cells[2].toInt(), 0) << "counts in the Tc-99m window, row " << row;
        EXPECT_GE(cells[3].toInt(), cells[2].toInt());
        EXPECT_EQ(cells[4], QStringLiteral("2,0")) << "live time of a 2 s count";
        EXPECT_EQ(log[row - 1], RepeatTable::Line(cells));
        const QDateTime start =
            QDateTime::fromString(cells[1], QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        ASSERT_TRUE(start.isValid()) << cells[1].toStdString();
        if (previous.isValid()) {
            // A count of 2 s, the final read, then a wait of 2 s (to the next whole second).
            const qint64 gap = previous.secsTo(start);
            EXPECT_GE(gap, 4) << row;
            EXPECT_LE(gap, 7) << row;
        }
        previous = start;
    }
    EXPECT_EQ(view.labels[1].left(9), QStringLiteral("N[Imp] = "));
    EXPECT_EQ(state.repeat.RepeatNumber, 0);
}

} // namespace

// A series of 20 000 measurements in virtual time: every count logged as one complete line, the
// table at its limit, and the figures of the run printed (no limit is asserted on them).

#include "RepeatFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

// Resident memory of this process in kB (Linux).
long ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// TEMP.CSV is forced to the disk after every line; on a tmpfs where there is one, so that the
// run measures the series and not the disk's flushes.
QString FastFolder() {
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                              : QString();
}

class LongSeries : public RepeatFixture {
protected:
    LongSeries() : RepeatFixture(FastFolder()) {}
};

TEST_F(LongSeries, TwentyThousandMeasurementsLogEveryLineAndPrintTheirMemory) {
    constexpr int Measurements = 20000;
    constexpr int Extra = 2000; // beyond 20 000 each measurement overwrites row 20 000
    mca.windowRates.assign(Measurements + Extra, 3.0);
    screen->Open();
    Type(QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"));

    std::vector<std::pair<int, long>> memory; // measurement, kB
    QElapsedTimer wall;
    wall.start();
    mca.onSend = [&, this](const QString& name) {
        if (name != QStringLiteral("CST"))
            return;
        const int n = mca.starts();
        if (n == 1 || n % 5000 == 0 || n == Measurements + Extra)
            memory.push_back({n, ResidentKb()});
        if (n == Measurements + Extra)
            screen->StopMeasurement();
    };
    screen->StartMeasurement();
    const double seconds = wall.elapsed() / 1000.0;

    EXPECT_EQ(mca.starts(), Measurements + Extra);
    EXPECT_EQ(table().RowCount(), Measurements + 1);
    EXPECT_EQ(table().Cell(Measurements, 0), QStringLiteral("20000"));
    EXPECT_EQ(table().Cell(Measurements, 2), QStringLiteral("3"));
    EXPECT_EQ(timers.Registrations(), 0);

    const TextFile::ReadResult log = TextFile::ReadLines(path(QStringLiteral("TEMP.CSV")));
    ASSERT_TRUE(log.ok);
    ASSERT_EQ(log.lines.size(), Measurements + Extra);
    int complete = 0;
    for (int i = 0; i < log.lines.size(); ++i) {
        const QStringList fields = log.lines[i].split(u';');
        if (fields.size() == 5 && fields[0] == QString::number(std::min(i + 1, Measurements)) &&
            fields[1].size() == 19 && fields[2] == QStringLiteral("3") &&
            fields[3] == QStringLiteral("10") && fields[4] == QStringLiteral("1,0"))
            ++complete;
    }
    EXPECT_EQ(complete, Measurements + Extra);

    std::printf("[ figures  ] %d measurements of 1 s in %.1f s of virtual time, %.1f s wall "
                "(log in %s)\n",
                Measurements + Extra, clock.elapsedSeconds(), seconds, qPrintable(dir.path()));
    for (const auto& [n, kb] : memory)
        std::printf("[ figures  ] resident memory at measurement %5d: %ld kB\n", n, kb);
}

} // namespace

#include "ArchiveServerFixture.h"
#include "SilentServer.h"

#include <QElapsedTimer>
#include <QFile>

#include <iostream>

namespace {

TEST(ArchiveTimeout, ASilentServerCostsTheScreenNothingAndIsTriedAgainLater) {
    SilentServer silent;
    TestFolder folder;
    ArchiveStation station(folder.folder.path());
    ASSERT_TRUE(ArchiveStation::WriteConfig(
        folder.folder.path(),
        QStringLiteral("host=127.0.0.1 port=%1 dbname=tavorin user=stanice").arg(silent.port),
        QStringLiteral("G")));
    ArchiveSync::Settings settings;
    settings.connectTimeoutMs = 800;
    settings.firstRetryMs = 300;
    ASSERT_TRUE(station.StartSync(settings));
    ASSERT_TRUE(station.Store(1));
    LoopWatch watch;
    // The worker gives up at its time-out, says so, and tries again later.
    ASSERT_TRUE(ArchiveStation::WaitUntil(
        [&] {
            return silent.accepted >= 2 && station.sync->state() == ArchiveSync::State::Unreachable;
        },
        15000));
    EXPECT_GT(watch.ticks, 0);
    EXPECT_EQ(station.sync->lastProblem(), QStringLiteral("server neodpověděl včas"));
    EXPECT_EQ(station.Waiting(), 1);
    EXPECT_TRUE(std::count(station.status.messages.begin(), station.status.messages.end(),
                           QStringLiteral("Archiv výsledků nedostupný (server neodpověděl "
                                          "včas), čeká 1 záznam.")) == 1)
        << "shown once, when it changed";
    // Leaving does not wait for the worker's time-out either.
    QElapsedTimer stopping;
    stopping.start();
    station.sync->Stop();
    std::cout << "stopped in " << stopping.elapsed() << " ms\n";
}

TEST_F(ArchiveServerTest, AFrozenServerTimesOutAndTheDeliveryGoesOnWhenItAnswers) {
    TestFolder folder;
    ArchiveStation station(folder.folder.path());
    NewStation(folder.folder.path(), QStringLiteral("H"));
    ArchiveSync::Settings settings = Fast();
    settings.connectTimeoutMs = 800;
    settings.statementTimeoutMs = 800;
    ASSERT_TRUE(station.StartSync(settings));
    ASSERT_TRUE(station.Store(1));
    ASSERT_TRUE(Delivered(station));
    // The connection stays, the server answers nothing (as behind a firewall that drops it).
    server->freeze(true);
    ASSERT_TRUE(station.Store(2));
    {
        LoopWatch watch;
        ASSERT_TRUE(ArchiveStation::WaitUntil(
            [&] { return station.sync->state() == ArchiveSync::State::Unreachable; }, 15000));
        EXPECT_GT(watch.ticks, 0);
    }
    server->freeze(false);
    ASSERT_TRUE(Delivered(station));
    ExpectSameAs(station, QStringLiteral("H"));
    ExpectIntact();
}

TEST_F(ArchiveServerTest, DeliversOverTlsCheckedAgainstTheHospitalsCaWithThePasswordFromPassfile) {
    TestFolder folder;
    ArchiveStation station(folder.folder.path());
    const QString role = NewStation(folder.folder.path(), QStringLiteral("I"));
    const QString passfile = folder.path(QStringLiteral("heslo.pgpass"));
    TestFolder::WriteAll(passfile, QStringLiteral("localhost:%1:%2:%3:heslo\n")
                                       .arg(server->port())
                                       .arg(database, role)
                                       .toUtf8());
    QFile::setPermissions(passfile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(ArchiveStation::WriteConfig(
        folder.folder.path(),
        server->tcpConninfo(database, role) +
            QStringLiteral(" sslmode=verify-full sslrootcert=%1 passfile=%2")
                .arg(server->caFile(), passfile),
        QStringLiteral("I")));
    ASSERT_TRUE(station.StartSync(Fast()));
    ASSERT_TRUE(station.Store(1));
    ASSERT_TRUE(Delivered(station));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM pg_stat_ssl s JOIN pg_stat_activity a "
                                    "USING (pid) WHERE s.ssl AND a.usename = '%1'")
                         .arg(role)),
              1);
    ExpectSameAs(station, QStringLiteral("I"));
}

} // namespace

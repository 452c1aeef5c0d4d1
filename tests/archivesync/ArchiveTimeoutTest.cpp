#include "ArchiveServerFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <iostream>

namespace {

// A server that takes every connection and never says a word.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd fd{fd_, POLLIN, 0};
                if (::poll(&fd, 1, 20) > 0) {
                    const int client = ::accept(fd_, nullptr, nullptr);
                    if (client >= 0) {
                        held_.push_back(client);
                        ++accepted;
                    }
                }
            }
        });
    }
    ~SilentServer() {
        stop_ = true;
        thread_.join();
        for (int client : held_)
            ::close(client);
        ::close(fd_);
    }
    int port = 0;
    std::atomic<int> accepted{0};

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    std::thread thread_;
};

// The main thread's event loop while the worker waits: a 10 ms timer's ticks and the longest gap
// between two of them (printed, not asserted: speed is for the benchmarks).
struct LoopWatch {
    LoopWatch() {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, clock.restart());
            ++ticks;
        });
        timer.start(10);
    }
    ~LoopWatch() {
        std::cout << "event loop: " << ticks << " ticks, longest gap " << longest << " ms\n";
    }
    QTimer timer;
    QElapsedTimer clock;
    int ticks = 0;
    qint64 longest = 0;
};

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

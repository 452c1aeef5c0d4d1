// Catch-up of a station's outbox into a local PostgreSQL: results with six spectra each, per
// second, through the program's own delivery (outbox read on the main thread, batches written by
// the worker), beside the same rows loaded by psql with COPY. A plain timed program:
//
//   archive_sync_bench [RESULTS]       (default 2000; needs the postgresql package)

#include "../tests/helpers/ArchiveStation.h"
#include "PgServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int results = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    PgServer server;
    QString error;
    const QString database = server.startWithArchive(QStringLiteral("bench_stanice"), &error);
    if (database.isEmpty()) {
        std::printf("no PostgreSQL archive: %s\n", qPrintable(error));
        return 1;
    }

    QTemporaryDir folder;
    ArchiveStation station(folder.path());
    station.data2.exec(QStringLiteral("PRAGMA synchronous=OFF")); // the filling only
    for (int n = 0; n < results; ++n)
        station.Store(n);
    ArchiveStation::WriteConfig(folder.path(),
                                server.socketConninfo(database, QStringLiteral("bench_stanice")),
                                QStringLiteral("Bench"));
    QElapsedTimer timer;
    timer.start();
    station.StartSync(ArchiveSync::Settings{});
    const qint64 prepared = timer.elapsed();
    ArchiveStation::WaitUntil([&] { return station.Waiting() == 0; }, 3600000);
    const double delivery = timer.elapsed() / 1000.0;
    std::printf("outbox catch-up: %d results x 6 spectra in %.2f s = %.0f results/s "
                "(history queued in %lld ms)\n",
                results, delivery, results / delivery, prepared);

    // The same rows, as the archive holds them, loaded into a new archive by psql with COPY.
    const QString admin = server.adminConninfo(database);
    const QStringList tables{QStringLiteral("zaznam"), QStringLiteral("audit"),
                             QStringLiteral("vysledek"), QStringLiteral("spektrum")};
    QStringList out, in;
    for (const QString& table : tables) {
        const QString file = folder.filePath(table + QStringLiteral(".copy"));
        out << QStringLiteral("\\copy %1 to '%2'").arg(table, file);
        in << QStringLiteral("\\copy %1 from '%2'").arg(table, file);
    }
    const QString second = server.createArchive(&error);
    if (!PgServer::Psql(admin, out, &error) || second.isEmpty() ||
        !PgServer::Psql(server.adminConninfo(second),
                        {QStringLiteral("INSERT INTO pracoviste (nazev, role) VALUES ('Bench', "
                                        "'bench_stanice')")},
                        &error)) {
        std::printf("%s\n", qPrintable(error));
        return 1;
    }
    timer.restart();
    if (!PgServer::Psql(server.adminConninfo(second),
                        QStringList{QStringLiteral("BEGIN")} + in +
                            QStringList{QStringLiteral("COMMIT")},
                        &error)) {
        std::printf("%s\n", qPrintable(error));
        return 1;
    }
    const double copy = timer.elapsed() / 1000.0;
    std::printf("psql COPY of the same rows: %.2f s = %.0f results/s\n", copy, results / copy);
    return 0;
}

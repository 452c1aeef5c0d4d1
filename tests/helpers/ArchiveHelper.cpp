// A station delivering to the shared archive in a process of its own, for the tests that kill it
// in the middle of a delivery:
//
//   tavorin_archive_helper <folder> <results>
//
// starts the station of the folder (its ARCHIV.CFG), stores results until the file holds that
// many ("stored <ID>" after each commit), letting the delivery run between them, then waits
// until nothing waits ("delivered") and ends.

#include "ArchiveStation.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

void Say(const QByteArray& line) {
    const QByteArray bytes = line + '\n';
    ssize_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int results = QByteArray(argv[2]).toInt();
    ArchiveStation station(folder);
    ArchiveSync::Settings settings;
    settings.batchEntries = 10; // many small batches: a kill lands in the middle of one
    settings.firstRetryMs = 200;
    settings.longestRetryMs = 1000;
    settings.connectTimeoutMs = 5000;
    settings.statementTimeoutMs = 10000;
    if (!station.StartSync(settings)) {
        Say("no archive");
        return 2;
    }
    int stored;
    while ((stored = station.Count(QStringLiteral("SELECT count(*) FROM Result"))) < results) {
        QString error;
        if (!station.Store(stored, &error)) {
            Say("error: " + error.toUtf8());
            return 1;
        }
        Say("stored " + QByteArray::number(station.lastId));
        QCoreApplication::processEvents();
    }
    if (!ArchiveStation::WaitUntil([&] { return station.Waiting() == 0; }, 120000)) {
        Say("not delivered");
        return 1;
    }
    Say("delivered");
    return 0;
}

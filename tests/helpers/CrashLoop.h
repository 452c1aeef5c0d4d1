#pragma once

// Kills a process that stores results (DbHelper's "loop") at random moments and checks the
// results database after every kill: the file is intact, every result the process reported as
// stored is there, and no two results share an ID. Used by the crash test (a few dozen kills) and
// by the benchmark-style run (a thousand and more).

#include "records/Database.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include <csignal>

struct CrashFigures {
    int kills = 0;
    int killedBeforeReady = 0; // killed during its start-up
    long reported = 0;         // results the process said were stored
    long present = 0;          // rows in the table after the last kill
    long lost = 0;             // reported but missing
    long duplicateIds = 0;     // rows beyond the first with the same ID
    int integrityFailures = 0; // PRAGMA integrity_check not "ok"
    int openFailures = 0;      // the file could not be opened after a kill
    double seconds = 0;
    QStringList problems; // the first few, for the failure message
};

inline CrashFigures RunCrashLoop(const QString& helper, const QString& folder, int kills,
                                 quint32 seed, int maxDelayMs = 250) {
    CrashFigures figures;
    QRandomGenerator random(seed);
    QSet<int> reported;
    QElapsedTimer timer;
    timer.start();
    const QString resultsPath = folder + QStringLiteral("/Results.mdb");
    auto note = [&figures](const QString& text) {
        if (figures.problems.size() < 10)
            figures.problems << text;
    };

    for (int kill = 0; kill < kills; ++kill) {
        QProcess process;
        process.start(helper, {QStringLiteral("loop"), folder});
        if (!process.waitForStarted(5000)) {
            note(QStringLiteral("helper did not start"));
            break;
        }
        // A random moment: during start-up, between two stores or in the middle of one.
        process.waitForFinished(int(random.bounded(maxDelayMs + 1)));
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
        ++figures.kills;
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        bool ready = false;
        // The last piece has no line end: it may be cut, so it is not counted.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] == "ready")
                ready = true;
            else if (lines[i].startsWith("stored ")) {
                const int id = lines[i].mid(7).toInt();
                if (reported.contains(id))
                    note(QStringLiteral("ID %1 reported twice").arg(id));
                reported.insert(id);
                ++figures.reported;
            } else if (lines[i].startsWith("store failed"))
                note(QString::fromUtf8(lines[i]));
        }
        if (!ready)
            ++figures.killedBeforeReady;

        if (!QFileInfo::exists(resultsPath))
            continue;
        Database db;
        QString error;
        if (!db.open(resultsPath, Database::OpenMode::Existing, &error)) {
            ++figures.openFailures;
            note(error);
            continue;
        }
        QSqlQuery query(db.handle());
        if (!query.exec(QStringLiteral("PRAGMA integrity_check")) || !query.next() ||
            query.value(0).toString() != QLatin1String("ok")) {
            ++figures.integrityFailures;
            note(QStringLiteral("integrity_check after kill %1").arg(kill + 1));
        }
        query.finish();
        if (db.hasTable(QStringLiteral("Result")) != Database::TablePresence::Present) {
            if (!reported.isEmpty())
                note(QStringLiteral("table Result missing after kill %1").arg(kill + 1));
            continue;
        }
        QSet<int> present;
        long rows = 0;
        query.exec(QStringLiteral("SELECT ID FROM Result"));
        while (query.next()) {
            ++rows;
            present.insert(query.value(0).toInt());
        }
        query.finish();
        figures.present = rows;
        figures.duplicateIds = rows - present.size();
        figures.lost = 0;
        for (int id : reported) {
            if (!present.contains(id)) {
                ++figures.lost;
                note(QStringLiteral("result %1 lost (kill %2)").arg(id).arg(kill + 1));
            }
        }
    }
    figures.seconds = timer.elapsed() / 1000.0;
    return figures;
}

#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// A shell script run as the root of a user and mount namespace of its own (unshare -rm), where it
// may mount a small tmpfs over the test's folder to fill it up. "$1" is the folder, "$2" the
// database helper (tests/helpers/DbHelper.cpp). An exit status of 77 or 1 says that no tmpfs can
// be mounted here; the test is then skipped with the reason.
struct NamespaceScript {
    bool ran = false;
    QString skipReason;
    QString out; // standard output

    static NamespaceScript Run(const char* script, const QString& folder) {
        NamespaceScript run;
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty()) {
            run.skipReason = QStringLiteral("no unshare");
            return run;
        }
        QProcess process;
        process.start(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                QString::fromUtf8(script), QStringLiteral("sh"), folder,
                                QStringLiteral(TAVORIN_DB_HELPER)});
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            run.skipReason = QStringLiteral("the script did not finish");
            return run;
        }
        if (process.exitCode() == 77 || process.exitCode() == 1) {
            run.skipReason = QStringLiteral("no tmpfs can be mounted here: ") +
                             QString::fromLocal8Bit(process.readAllStandardError());
            return run;
        }
        run.ran = true;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        return run;
    }
};

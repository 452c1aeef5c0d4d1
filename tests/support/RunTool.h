/*
 * Runs one command to its end and reports whether it started, its exit code and its standard
 * output and error apart.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A command-line tool run to the end (pdftotext, qpdf, lpadmin ...), its exit code and output.
struct ToolRun {
    bool started = false;
    // Stays -1 when the tool did not start, ran out of time or did not exit normally.
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolRun RunTool(const QString& program, const QStringList& arguments,
                       int timeoutMs = 60000) {
    ToolRun run;
    QProcess process;
    process.start(program, arguments);
    run.started = process.waitForStarted(10000);
    if (!run.started)
        return run;
    // On timeout the tool is killed and out and err are left empty.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

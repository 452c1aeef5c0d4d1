#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// tools/mca-sim started for one test. It prints its pseudo-terminal's path first; what it prints
// after that (the --log lines, console answers) is read through process().
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList& arguments);
    ~SimulatorProcess();

    // Empty when the simulator did not start.
    const QString& path() const { return path_; }
    QProcess& process() { return process_; }

    static QString Program();

private:
    QProcess process_;
    QString path_;
};

#pragma once

#include "SimulatorProcess.h"

#include <QElapsedTimer>
#include <QStringList>

// mca-sim started for one test with --log: it prints its pseudo-terminal first, then one line per
// frame received ("RX #01GS", the closing CR left out) and reply sent.
class LoggedSimulator {
public:
    explicit LoggedSimulator(QStringList arguments) : sim_(arguments << QStringLiteral("--log")) {}
    const QString& path() const { return sim_.path(); }
    QProcess& process() { return sim_.process(); }

    // The frames received so far, waiting up to a second for at least `atLeast` of them.
    QStringList framesReceived(int atLeast) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (sim_.process().canReadLine()) {
                const QString line = QString::fromLocal8Bit(sim_.process().readLine()).trimmed();
                if (line.startsWith(QStringLiteral("RX ")))
                    frames_ << line.mid(3);
            }
            if (frames_.size() >= atLeast || timer.elapsed() > 1000)
                return frames_;
            sim_.process().waitForReadyRead(100);
        }
    }

private:
    SimulatorProcess sim_;
    QStringList frames_;
};

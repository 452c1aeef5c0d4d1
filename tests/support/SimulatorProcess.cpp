/*
 * Starts the simulator and reads its first output line, the pseudo-terminal path; the destructor
 * kills it.
 */
#include "SimulatorProcess.h"

QString SimulatorProcess::Program() {
    return QStringLiteral(TAVORIN_PROGRAM_DIR "/mca-sim");
}

SimulatorProcess::SimulatorProcess(const QStringList& arguments) {
    process_.setProgram(Program());
    process_.setArguments(arguments);
    process_.start();
    if (!process_.waitForStarted(5000))
        return;
    // Waits in 5 s steps until a whole line is there, giving up once 5 s pass with nothing new.
    while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
    }
    path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
}

SimulatorProcess::~SimulatorProcess() {
    process_.kill();
    process_.waitForFinished(5000);
}

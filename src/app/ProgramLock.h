#pragma once

#include <QString>

// One running program per program folder: the folder itself is locked (flock on its descriptor)
// for as long as the program runs, and the lock goes with the process however it ends. A second
// start in the same folder (the instrument or the demonstration build) finds it taken and ends
// before it touches any file: two programs would otherwise overwrite each other's uzivatel.pin,
// MCA.CFG and TEMP.CSV. Nothing is created in the folder for it.
class ProgramLock {
public:
    enum class State { Held, TakenByAnother, Unavailable };

    explicit ProgramLock(const QString& folder);
    ~ProgramLock();
    ProgramLock(const ProgramLock&) = delete;
    ProgramLock& operator=(const ProgramLock&) = delete;

    State state() const { return state_; }
    // With Unavailable: why the folder could not be locked (the program runs unguarded).
    QString reason() const { return reason_; }

    // The worker's message for a second start.
    static QString AlreadyRunningText(const QString& folder);

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    QString reason_;
};

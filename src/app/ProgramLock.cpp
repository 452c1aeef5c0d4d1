/*
 * Takes an exclusive flock on the program folder's own descriptor and keeps that descriptor open
 * while the lock is held, so the destructor's close releases it. On any failure the descriptor is
 * closed again, and either state_ says another holder has the lock or reason_ says why locking was
 * impossible.
 */
#include "app/ProgramLock.h"

#include "core/SystemReason.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ProgramLock::ProgramLock(const QString& folder) {
    // O_CLOEXEC: a program started from this one (the manual's viewer) must not keep the lock.
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        reason_ = SystemReasonText(errno);
        return;
    }
    // Retry only when a signal interrupts the call; LOCK_NB makes it return at once when the lock
    // is taken.
    int rc;
    do
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::Held;
        return;
    }
    if (errno == EWOULDBLOCK)
        state_ = State::TakenByAnother;
    else
        reason_ = SystemReasonText(errno);
    ::close(fd_);
    // Reset so the destructor does not close the descriptor a second time.
    fd_ = -1;
}

ProgramLock::~ProgramLock() {
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

QString ProgramLock::AlreadyRunningText(const QString& folder) {
    return QStringLiteral("Program Tavorin již běží ze složky\r\n%1\r\nDruhý program ve stejné "
                          "složce spustit nelze: oba by zapisovaly do stejných souborů.\r\nTento "
                          "program se ukončí, žádný soubor nezměnil.")
        .arg(QDir::toNativeSeparators(folder));
}

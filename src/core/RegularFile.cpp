/*
 * Opens a data file with POSIX calls and keeps the descriptor only when it names a regular file;
 * otherwise it records a Czech reason and closes the descriptor. read fills a buffer chunk by
 * chunk until it reaches the limit or the end of the file. Read builds on read and asks for one
 * byte past the limit, so the extra byte shows whether the file went on.
 */
#include "core/RegularFile.h"

#include "core/SystemReason.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile(const QString& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error_ = SystemReasonText(errno);
        return;
    }
    // The type is checked on the opened descriptor, so the file that was checked is the very one
    // that is read.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error_ = SystemReasonText(errno);
        ::close(fd);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        error_ = NotRegularFileReason();
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<QByteArray> RegularFile::read(qint64 limit) {
    if (fd_ < 0)
        return std::nullopt;
    QByteArray bytes;
    qint64 done = 0;
    while (done < limit) {
        // Reads at most 64 KiB at a time, so a large limit does not allocate its whole buffer
        // before the file proves that long.
        const qint64 chunk = std::min<qint64>(limit - done, 64 * 1024);
        bytes.resize(done + chunk);
        const ssize_t n = ::read(fd_, bytes.data() + done, size_t(chunk));
        // A read interrupted by a signal is simply retried with the same chunk.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = SystemReasonText(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
        bytesRead_ += n;
    }
    bytes.resize(done);
    return bytes;
}

RegularFile::Content RegularFile::Read(const QString& path, qint64 limit) {
    Content content;
    RegularFile file(path);
    std::optional<QByteArray> bytes = file.read(limit + 1);
    if (!bytes) {
        content.error = file.error();
        return content;
    }
    content.ok = true;
    content.whole = bytes->size() <= limit;
    if (!content.whole)
        bytes->truncate(limit);
    content.bytes = std::move(*bytes);
    return content;
}

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A data file of the program opened for reading: only a regular file is read, and opening never
// waits. A FIFO, a device or a folder in place of a data file is refused before anything is read
// from it (a FIFO as uzivatel.pin would otherwise hold start-up for good). The serial port is
// not a data file and is opened elsewhere.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }
    // Why the file could not be opened or read, in Czech.
    QString error() const { return error_; }
    // At most `limit` bytes from the current position (fewer at the end of the file); nothing,
    // with error(), when the read fails.
    std::optional<QByteArray> read(qint64 limit);
    // Bytes read so far.
    qint64 bytesRead() const { return bytesRead_; }

    struct Content {
        bool ok = false;
        QString error;
        QByteArray bytes;
        bool whole = false; // the file ended within the limit
    };
    // At most `limit` bytes from the start of the file (one more is read to tell whether the
    // file ends there).
    static Content Read(const QString& path, qint64 limit);

private:
    int fd_ = -1;
    QString error_;
    qint64 bytesRead_ = 0;
};

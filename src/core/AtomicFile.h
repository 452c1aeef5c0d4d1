#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <functional>

// Replaces a file of the program as a whole or not at all. The new content is written beside the
// old file, every write and the final flush are checked, the file is synced and renamed over the
// old one, and the folder is synced so that the rename survives a power cut. On any failure the
// new content is thrown away and the old file stays as it was; errorString() then says so in
// Czech, naming the file.
//
// (QSaveFile alone is not enough: a buffered write that fails only when the buffer is flushed,
// as on a full disk, leaves its commit() reporting success over an empty file.)
class AtomicFile {
public:
    // How a descriptor is forced to the disk (fsync); tests put a failing one in its place.
    using Sync = std::function<int(int fd)>;

    explicit AtomicFile(QString path, Sync sync = {});
    ~AtomicFile(); // an uncommitted file is thrown away
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    // False once any write has failed; later writes are then ignored.
    bool write(const QByteArray& bytes);
    // Only the new file's permissions (for instance owner-only for secrets), set and checked
    // before it takes the old file's name; a failure fails the commit.
    void setPermissions(QFileDevice::Permissions permissions);
    // Flushes and reads back what the new file holds: its size and its last bytes (the end mark of
    // a format, "%%EOF" of a PDF). A file that is not so fails, and the commit with it.
    bool check(qint64 expectedSize, const QByteArray& expectedEnd);
    // Flushes, syncs, renames, syncs the folder. False (and the old file kept) on any failure,
    // a failed sync of the new file included: its content might not be on the disk.
    bool commit();
    void cancel();

    QString path() const { return path_; }
    // The system's reason for the last failure (for instance "No space left on device").
    QString reason() const { return reason_; }
    // "Soubor X se nepodařilo uložit (reason). Původní obsah souboru zůstal beze změny." plus
    // what the worker can do.
    QString errorString() const;

    // The whole file in one call; on failure the error text (errorString()) is set.
    static bool Write(const QString& path, const QByteArray& content, QString* error = nullptr,
                      QFileDevice::Permissions permissions = {});

    // A file already written whole under a temporary name in the target's folder (a database
    // backup made by SQLite) is synced and renamed over the target, then the folder is synced.
    // On failure the temporary file is removed and the target stays.
    static bool ReplaceWith(const QString& temporaryPath, const QString& target,
                            QString* error = nullptr);

    static QString FailureText(const QString& path, const QString& reason);

    // Makes a rename or a new file in the folder survive a power cut.
    static bool SyncFolder(const QString& folder);

private:
    bool fail(const QString& reason);

    QString path_;
    Sync sync_;
    QSaveFile file_;
    bool failed_ = false;
    bool committed_ = false;
    QString reason_;
};

#include "core/AtomicFile.h"

#include "core/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

QString SystemReason() {
    return SystemReasonText(errno);
}

bool SyncPath(const QString& path, int flags, QString* reason, const AtomicFile::Sync& sync = {}) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = SystemReason();
        return false;
    }
    const bool ok = (sync ? sync(fd) : ::fsync(fd)) == 0;
    if (!ok && reason)
        *reason = SystemReason();
    ::close(fd);
    return ok;
}

} // namespace

AtomicFile::AtomicFile(QString path, Sync sync)
    : path_(std::move(path)), sync_(std::move(sync)), file_(path_) {}

AtomicFile::~AtomicFile() {
    if (!committed_)
        file_.cancelWriting();
}

bool AtomicFile::open() {
    failed_ = false;
    committed_ = false;
    reason_.clear();
    if (!file_.open(QIODevice::WriteOnly)) {
        // QSaveFile refuses to replace a file its user may not write, in words of its own.
        const QFileInfo existing(path_);
        if (existing.exists() && !existing.isWritable())
            return fail(SystemReasonText(EACCES) + QStringLiteral(": soubor je jen pro čtení"));
        return fail(CzechReason(file_.errorString()));
    }
    return true;
}

bool AtomicFile::fail(const QString& reason) {
    failed_ = true;
    reason_ = reason.trimmed().isEmpty() ? QStringLiteral("neznámá chyba") : reason.trimmed();
    file_.cancelWriting();
    return false;
}

bool AtomicFile::write(const QByteArray& bytes) {
    if (failed_)
        return false;
    if (!file_.isOpen())
        return fail(QStringLiteral("soubor není otevřen"));
    // A short write is not yet a failure: the rest is written again, and a failing write then
    // gives the system's reason (a full disk, a file too large).
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file_.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return fail(CzechReason(file_.errorString()));
        done += written;
    }
    return true;
}

void AtomicFile::setPermissions(QFileDevice::Permissions permissions) {
    if (failed_ || !file_.isOpen())
        return;
    if (!file_.setPermissions(permissions)) {
        fail(CzechReason(file_.errorString()));
        return;
    }
    // Checked on the new file itself: it must not carry a right that was not asked for when it
    // takes the old file's name.
    mode_t allowed = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& [permission, bit] : bits)
        if (permissions.testFlag(permission))
            allowed |= bit;
    struct stat status {};
    if (::fstat(file_.handle(), &status) != 0)
        fail(SystemReason());
    else if ((status.st_mode & 0777 & ~allowed) != 0)
        fail(QStringLiteral("oprávnění souboru nelze omezit"));
}

bool AtomicFile::check(qint64 expectedSize, const QByteArray& expectedEnd) {
    if (failed_)
        return false;
    if (!file_.isOpen())
        return fail(QStringLiteral("soubor není otevřen"));
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        return fail(CzechReason(file_.errorString()));
    struct stat status {};
    if (::fstat(file_.handle(), &status) != 0)
        return fail(SystemReason());
    if (status.st_size != expectedSize)
        return fail(
            QStringLiteral("soubor má %1 místo %2 bajtů").arg(status.st_size).arg(expectedSize));
    QByteArray end(expectedEnd.size(), '\0');
    const off_t at = off_t(expectedSize - expectedEnd.size());
    const ssize_t read = at < 0 ? 0 : ::pread(file_.handle(), end.data(), size_t(end.size()), at);
    if (read < 0)
        return fail(SystemReason());
    if (read != end.size() || end != expectedEnd)
        return fail(QStringLiteral("konec souboru chybí"));
    return true;
}

bool AtomicFile::commit() {
    if (failed_)
        return false;
    if (!file_.isOpen())
        return fail(QStringLiteral("soubor není otevřen"));
    // The flush is where a full disk shows when the content fitted the buffer.
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        return fail(CzechReason(file_.errorString()));
    // On the disk before it takes the old file's name (a rename over content still in the cache
    // can leave an empty file after a power cut).
    if ((sync_ ? sync_(file_.handle()) : ::fsync(file_.handle())) != 0)
        return fail(SystemReason());
    if (!file_.commit()) {
        failed_ = true;
        reason_ = CzechReason(file_.errorString());
        return false;
    }
    committed_ = true;
    // The new file is in place either way; a failed folder sync only leaves the rename exposed
    // to a power cut, which the next write repeats.
    SyncPath(QFileInfo(path_).absolutePath(), O_RDONLY | O_DIRECTORY, nullptr, sync_);
    return true;
}

void AtomicFile::cancel() {
    if (!committed_)
        file_.cancelWriting();
}

QString AtomicFile::FailureText(const QString& path, const QString& reason) {
    return QStringLiteral("Soubor %1 se nepodařilo uložit (%2).\r\nPůvodní obsah souboru zůstal "
                          "beze změny. Uvolněte místo na disku nebo ověřte, že do složky lze "
                          "zapisovat, a akci opakujte.")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString AtomicFile::errorString() const {
    return FailureText(path_, reason_);
}

bool AtomicFile::Write(const QString& path, const QByteArray& content, QString* error,
                       QFileDevice::Permissions permissions) {
    AtomicFile file(path);
    bool ok = file.open();
    if (ok && permissions)
        file.setPermissions(permissions);
    ok = ok && file.write(content) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool AtomicFile::ReplaceWith(const QString& temporaryPath, const QString& target, QString* error) {
    QString reason;
    bool ok = SyncPath(temporaryPath, O_RDONLY, &reason);
    if (ok && ::rename(QFile::encodeName(temporaryPath).constData(),
                       QFile::encodeName(target).constData()) != 0) {
        reason = SystemReason();
        ok = false;
    }
    if (!ok) {
        QFile::remove(temporaryPath);
        if (error)
            *error = FailureText(target, reason);
        return false;
    }
    SyncFolder(QFileInfo(target).absolutePath());
    return true;
}

bool AtomicFile::SyncFolder(const QString& folder) {
    return SyncPath(folder, O_RDONLY | O_DIRECTORY, nullptr);
}

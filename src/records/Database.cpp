/*
 * Wraps one SQLite file on its own named Qt SQL connection. open() first refuses a file already
 * open in this process, then checks the directory entry, then connects through a file: URI with an
 * explicit mode and probes the schema before anything is written. A writable file is switched to
 * WAL with full synchronous commits; a file SQLite cannot write is reopened read-only with
 * query_only set. SQLite result codes, and for I/O errors the system errno, become Problem values,
 * which Message, describe and describeBriefly turn into the worker's text. A process-wide set of
 * file keys, added to on each successful open and removed from by close(), keeps one connection
 * per file, and backupTo copies through SQLite's online backup on that same connection.
 */
#include "records/Database.h"

#include "core/AtomicFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <set>

namespace {

// Each field is zero-padded and the fields run from year down to second, so comparing two stored
// texts orders them as the times do; e.g. "08:05:00" sorts before "10:00:00" on the same day.
const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// How long a statement waits for another program's lock before it gives up.
constexpr int BusyTimeoutMs = 5000;

// Lets every caller pass nullptr when it does not want the text.
void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Reaches the sqlite3 pointer held inside the Qt driver. The variant must be valid and hold
// exactly the type named "sqlite3*"; otherwise the result is nullptr, so another driver or an
// unregistered connection never yields a pointer.
sqlite3* Native(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Extended result codes keep the primary code in the low byte, so masking with 0xff maps them to
// their class. E.g. SQLITE_IOERR_WRITE (778) masks to SQLITE_IOERR (10), which is not listed here
// and falls to Other.
Database::Problem ClassifyCode(int code) {
    switch (code & 0xff) {
    case SQLITE_OK:
        return Database::Problem::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Database::Problem::Locked;
    case SQLITE_READONLY:
        return Database::Problem::ReadOnly;
    case SQLITE_CORRUPT:
        return Database::Problem::Damaged;
    case SQLITE_NOTADB:
        return Database::Problem::NotADatabase;
    case SQLITE_FULL:
        return Database::Problem::Full;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Database::Problem::Unreadable;
    default:
        return Database::Problem::Other;
    }
}

// The files that a Database of this process holds open. The one process-wide record, kept
// because a second connection (or any other descriptor) on an open file is the fault that loses
// committed rows: it is refused here instead of being found in the field. It is never destroyed,
// so that a Database closed late in the process's exit (one owned by a static object of a test
// or a tool) still finds it, whatever the order in which static objects go.
std::set<QString>& OpenFiles() {
    // A function-local static, so it is created on first use and its initialisation is
    // thread-safe.
    static std::set<QString>* const files = new std::set<QString>;
    return *files;
}

// "file:" URI of the path, so that the open mode can be given (mode=rw never creates a file).
QString Uri(const QString& path, const char* parameters) {
    // The absolute path is percent-encoded with only '/' left as is, so '?', '#' or a space in a
    // folder name cannot be read as URI syntax; e.g. /data/a b.db with "mode=rw" gives
    // file:/data/a%20b.db?mode=rw.
    return QStringLiteral("file:") +
           QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
           u'?' + QLatin1String(parameters);
}

} // namespace

// The name holds this object's address in hex, so two live Database objects never share a
// QSqlDatabase registration.
Database::Database()
    : connectionName_(QStringLiteral("tavorin-db-%1").arg(quintptr(this), 0, 16)) {}

Database::~Database() {
    // Releases the connection and this file's entry in the process-wide set.
    close();
}

// Static, so it reads only the error's native code. An empty or non-numeric code gives Other for a
// valid error and None when there is no error at all.
Database::Problem Database::Classify(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (ok)
        return ClassifyCode(code);
    return error.isValid() ? Problem::Other : Problem::None;
}

// Returns nullptr whenever the Qt connection is not open, so a caller never gets the handle of a
// closed connection.
sqlite3* Database::connection() const {
    return isOpen() ? Native(db_) : nullptr;
}

// Builds the same three parts the Qt SQLite driver reports: the step text translated in the
// driver's "QSQLiteResult" context, the engine text, and the code as the native code, which
// Classify reads back. With an open connection the engine text is sqlite3_errmsg of its last
// failure; otherwise it is the generic text of the code.
QSqlError Database::nativeError(int code, const char* driverText) const {
    sqlite3* native = connection();
    const QString engineText = native ? QString::fromUtf8(sqlite3_errmsg(native))
                                      : QString::fromUtf8(sqlite3_errstr(code));
    return QSqlError(QCoreApplication::translate("QSQLiteResult", driverText), engineText,
                     QSqlError::StatementError, QString::number(code));
}

// Only a plain I/O error is refined, and every other class is returned as Classify gave it. For
// SQLITE_IOERR the operating system's errno of this connection's last failure decides: ENOSPC or
// EDQUOT give Full, EROFS gives ReadOnly, and any other errno stays Other.
Database::Problem Database::classify(const QSqlError& error) const {
    const Problem problem = Classify(error);
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (problem != Problem::Other || !ok || (code & 0xff) != SQLITE_IOERR)
        return problem;
    if (sqlite3* native = Native(db_)) {
        switch (sqlite3_system_errno(native)) {
        case ENOSPC:
        case EDQUOT:
            return Problem::Full;
        case EROFS:
            return Problem::ReadOnly;
        default:
            break;
        }
    }
    return problem;
}

QString Database::Message(const QString& path, Problem problem, const QString& engineText) {
    // The path is shown with the platform's separators. None and Other share the generic text.
    const QString name = QDir::toNativeSeparators(path);
    QString text;
    switch (problem) {
    case Problem::None:
    case Problem::Other:
        text = QStringLiteral("Při práci s databází %1 nastala chyba.\r\nAkci opakujte; pokud se "
                              "chyba vrací, obraťte se na servis.")
                   .arg(name);
        break;
    case Problem::Missing:
        text = QStringLiteral("Soubor %1 neexistuje.").arg(name);
        break;
    case Problem::Exists:
        text = QStringLiteral("Soubor %1 již existuje.").arg(name);
        break;
    case Problem::NotADatabase:
        text = QStringLiteral("Soubor %1 není databáze, kterou program umí otevřít (např. databáze "
                              "převzatá ze starší instalace), nebo je poškozen.\r\nSoubor zůstal "
                              "beze změny; program pracuje bez jeho dat. Obnovte soubor ze zálohy "
                              "nebo se obraťte na servis.")
                   .arg(name);
        break;
    case Problem::Damaged:
        text = QStringLiteral("Databáze %1 je poškozena (soubor je zkrácený nebo porušený).\r\n"
                              "Soubor zůstal beze změny; program pracuje bez jeho dat. Obnovte "
                              "soubor ze zálohy nebo se obraťte na servis.")
                   .arg(name);
        break;
    case Problem::ReadOnly:
        text = QStringLiteral("Do databáze %1 nelze zapisovat (soubor nebo jeho složka je jen pro "
                              "čtení).\r\nZáznamy lze prohlížet, ale nic nového se do ní neuloží. "
                              "Povolte zápis do souboru i složky a spusťte program znovu.")
                   .arg(name);
        break;
    case Problem::Locked:
        text = QStringLiteral("Databázi %1 právě používá jiný program.\r\nZavřete jej (např. "
                              "zálohování nebo prohlížeč databáze) a akci opakujte, "
                              "případně program spusťte znovu.")
                   .arg(name);
        break;
    case Problem::Full:
        text = QStringLiteral("Na disku není místo pro databázi %1.\r\nZáznam nebyl uložen. "
                              "Uvolněte místo na disku a akci opakujte.")
                   .arg(name);
        break;
    case Problem::Unreadable:
        text = QStringLiteral("Soubor %1 nelze otevřít ani přečíst.\r\nOvěřte práva k souboru a "
                              "jeho složce; soubor zůstal beze změny.")
                   .arg(name);
        break;
    }
    // The engine text is added in parentheses on its own line only when it holds more than
    // whitespace.
    const QString engine = engineText.trimmed();
    if (!engine.isEmpty())
        text += QStringLiteral("\r\n(") + engine + u')';
    return text;
}

QString Database::describe(const QSqlError& error) const {
    // path_ survives a failed open, so this names the file that failed as well as the one that is
    // open.
    return Message(path_, classify(error), error.text());
}

QString Database::describeBriefly(const QSqlError& error) const {
    // Only the file name is used, not its folder, so the line stays short.
    const QString name = QFileInfo(path_).fileName();
    switch (classify(error)) {
    case Problem::Full:
        return QStringLiteral("Disk je plný (%1): uvolněte místo.").arg(name);
    case Problem::ReadOnly:
        return QStringLiteral("%1 je jen pro čtení: povolte zápis.").arg(name);
    case Problem::Locked:
        return QStringLiteral("%1 používá jiný program: zavřete jej.").arg(name);
    case Problem::Damaged:
    case Problem::NotADatabase:
        return QStringLiteral("%1 je poškozen: obnovte jej ze zálohy.").arg(name);
    case Problem::Unreadable:
        return QStringLiteral("%1 nelze otevřít: ověřte práva.").arg(name);
    case Problem::None:
    case Problem::Missing:
    case Problem::Exists:
    case Problem::Other:
        break;
    }
    // Problems with no short advice fall back to the error's own text, or to a fixed text when
    // that is empty.
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("neznámá chyba databáze") : text;
}

// The problem is recorded before close(), because close() keeps path_ only while openProblem_ is
// not None. It always returns false, so open() can return its result directly.
bool Database::fail(Problem problem, const QString& engineText, QString* error) {
    openProblem_ = problem;
    setError(error, Message(path_, problem, engineText));
    close();
    return false;
}

bool Database::connect(const QString& uri, QString* engineText, Problem* problem) {
    // The registration is reused: closing first lets open() retry the same connection with a
    // read-only URI.
    db_.close();
    db_.setDatabaseName(uri);
    // With the busy time-out, a statement waits up to BusyTimeoutMs for another program's lock
    // before failing as Locked.
    db_.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(BusyTimeoutMs));
    if (!db_.open()) {
        *engineText = db_.lastError().text();
        *problem = Classify(db_.lastError());
        // A failed open whose error carries no engine code is still reported, as Unreadable.
        if (*problem == Problem::None)
            *problem = Problem::Unreadable;
        return false;
    }
    // Reading the schema reads the header and the first page through SQLite: a file that is not
    // a database, a cut one or another program's lock shows here, before anything is written.
    QSqlQuery probe(db_);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next()) {
        *engineText = probe.lastError().text();
        *problem = classify(probe.lastError());
        // Here the file did open, so an unexplained failure becomes Other instead.
        if (*problem == Problem::None)
            *problem = Problem::Other;
        // The probe is finished before the close, so no statement is left active on the
        // connection.
        probe.finish();
        db_.close();
        return false;
    }
    return true;
}

QString Database::FileKey(const QString& path) {
    const QFileInfo info(path);
    // The canonical path resolves symbolic links and "." or "..", so two spellings of one file
    // give one key. It is empty for a file that does not exist yet, such as one about to be
    // created, and then the absolute path is the key.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool Database::open(const QString& path, OpenMode mode, QString* error) {
    close();
    openProblem_ = Problem::None;
    path_ = path;
    // The refusal comes before any connection is made, so a second Database never opens a
    // descriptor on a file that another one holds.
    if (OpenFiles().count(FileKey(path)) != 0)
        return fail(Problem::Other, QStringLiteral("soubor je v programu již otevřen"), error);
    // Only the file's directory entry is looked at here; its content is read by SQLite alone.
    const QFileInfo info(path);
    if (mode == OpenMode::Existing) {
        if (!info.exists())
            return fail(Problem::Missing, {}, error);
        if (!info.isFile())
            return fail(Problem::NotADatabase, {}, error);
    } else if (info.exists() && (!info.isFile() || info.size() > 0)) {
        return fail(Problem::Exists, {}, error);
    }

    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    QString engineText;
    Problem problem = Problem::None;
    // mode=rw never creates a file, so Existing cannot turn a missing path into a new empty
    // database; Create uses rwc.
    if (!connect(Uri(path, mode == OpenMode::Existing ? "mode=rw" : "mode=rwc"), &engineText,
                 &problem)) {
        // Only Existing falls back to reading, and only for ReadOnly or Unreadable; anything else,
        // e.g. Damaged or Locked, fails at once.
        const bool mayRead = mode == OpenMode::Existing &&
                             (problem == Problem::ReadOnly || problem == Problem::Unreadable);
        if (!mayRead)
            return fail(problem, engineText, error);
        // A write-ahead log needs its index file beside the database; in a read-only folder
        // without one, the file can only be read as it stands.
        QString roText;
        Problem roProblem = Problem::None;
        // The plain read-only open is tried first, and immutable=1 only after it fails. If both
        // fail, the original read-write problem and text are reported.
        if (!connect(Uri(path, "mode=ro"), &roText, &roProblem) &&
            !connect(Uri(path, "mode=ro&immutable=1"), &roText, &roProblem))
            return fail(problem, engineText, error);
        readOnly_ = true;
    }
    // A connection that opened for writing may still be read-only in the engine;
    // sqlite3_db_readonly returning 1 for "main" marks it read-only as well.
    if (sqlite3* native = Native(db_); native && sqlite3_db_readonly(native, "main") == 1)
        readOnly_ = true;

    QSqlQuery query(db_);
    if (readOnly_) {
        // Never written, never switched to WAL: what it holds is only shown.
        query.exec(QStringLiteral("PRAGMA query_only=ON"));
        query.finish();
        // The key is registered only once the open has succeeded, so the close() of a failed open
        // never removes another object's entry.
        fileKey_ = FileKey(path);
        OpenFiles().insert(fileKey_);
        return true;
    }
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next() ||
        query.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0) {
        const QSqlError sqlError = query.lastError();
        query.finish();
        const Problem walProblem = classify(sqlError);
        return fail(walProblem == Problem::None ? Problem::Other : walProblem,
                    sqlError.isValid() ? sqlError.text()
                                       : QStringLiteral("režim WAL nelze zapnout"),
                    error);
    }
    query.finish();
    // In WAL mode, FULL syncs the log on each commit, so a statement that has returned is on disk.
    if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        const QSqlError sqlError = query.lastError();
        query.finish();
        return fail(classify(sqlError), sqlError.text(), error);
    }
    fileKey_ = FileKey(path);
    OpenFiles().insert(fileKey_);
    return true;
}

void Database::close() {
    // Each step checks what is held, so close() may be called repeatedly or after a failed open.
    if (!fileKey_.isEmpty()) {
        OpenFiles().erase(fileKey_);
        fileKey_.clear();
    }
    if (db_.isValid()) {
        db_.close();
        // The member is reset to an empty QSqlDatabase before removeDatabase, because Qt expects
        // no object to refer to a connection when it is removed.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
    }
    // path_ is kept after a failed open so that path() and describe() still name that file.
    if (openProblem_ == Problem::None)
        path_.clear();
    readOnly_ = false;
}

bool Database::isOpen() const {
    return db_.isValid() && db_.isOpen();
}

bool Database::exec(const QString& statement, QString* error) {
    // A closed database gives a fixed text, and a failed statement gives the raw driver text, not
    // describe()'s wording.
    if (!isOpen()) {
        setError(error, QStringLiteral("Databáze není otevřena."));
        return false;
    }
    QSqlQuery query(db_);
    if (!query.exec(statement)) {
        setError(error, query.lastError().text());
        return false;
    }
    return true;
}

QStringList Database::columns(const QString& table) const {
    QStringList names;
    if (!isOpen())
        return names;
    // QSqlDatabase::record gives an empty record for an unknown table, so a missing table and a
    // closed database both yield no names.
    const QSqlRecord record = db_.record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

Database::TablePresence Database::hasTable(const QString& table) const {
    if (!isOpen())
        return TablePresence::Unknown;
    QSqlQuery query(db_);
    // COLLATE NOCASE follows SQLite's case-insensitive table names, so "kit" finds Kit. The name
    // is bound rather than spliced in, so it needs no quoting.
    query.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                 "name = ? COLLATE NOCASE"));
    query.addBindValue(table);
    // A failed read gives Unknown rather than Absent, so a caller never takes an unreadable schema
    // for one without the table.
    if (!query.exec() || !query.next())
        return TablePresence::Unknown;
    return query.value(0).toInt() > 0 ? TablePresence::Present : TablePresence::Absent;
}

bool Database::backupTo(const QString& target, QString* error) {
    // The copy is written and closed through its own connection, and only then does
    // AtomicFile::ReplaceWith put it over the target. A failure at any earlier step leaves the old
    // target as it was.
    sqlite3* source = isOpen() ? Native(db_) : nullptr;
    if (!source) {
        setError(error, QStringLiteral("Databáze není otevřena."));
        return false;
    }
    const QFileInfo targetInfo(target);
    // A hidden name in the target's own folder; e.g. target /b/Data1.bak gives /b/.Data1.bak.part.
    const QString temporary =
        targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() + ".part";
    // What a crash in the middle of an earlier backup left behind.
    QFile::remove(temporary);
    QFile::remove(temporary + QStringLiteral("-journal"));

    sqlite3* copy = nullptr;
    // sqlite3_open_v2 normally returns a handle even when it fails, so the error text is taken
    // from copy whenever it is non-null, and copy is closed below in every case.
    int rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString engineText;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(copy, BusyTimeoutMs);
        if (sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main")) {
            // All pages in one step; the source is only read, under its own read lock.
            for (int attempt = 0; attempt < BusyTimeoutMs / 100; ++attempt) {
                rc = sqlite3_backup_step(backup, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                sqlite3_sleep(100);
            }
            // finish always runs, to release the backup. Its code replaces rc only after a
            // completed copy, so an earlier step error is kept; after SQLITE_DONE, finish gives
            // SQLITE_OK on success.
            const int finish = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = finish;
        } else {
            rc = sqlite3_errcode(copy);
        }
    }
    // If all 50 tries stayed busy, rc is still BUSY or LOCKED, and the backup fails as Locked.
    if (rc != SQLITE_OK)
        engineText = QString::fromUtf8(copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc));
    sqlite3_close(copy);

    if (rc != SQLITE_OK) {
        // The partial copy and its journal are removed, and the message names the target, not the
        // live file.
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        setError(error, Message(target, ClassifyCode(rc), engineText));
        return false;
    }
    return AtomicFile::ReplaceWith(temporary, target, error);
}

void Database::keepLogOnClose() {
    // This applies to this connection only: when it closes, SQLite neither checkpoints nor deletes
    // the WAL.
    if (sqlite3* native = Native(db_))
        sqlite3_db_config(native, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
}

QString Database::DateTimeText(const QDateTime& dateTime) {
    return dateTime.toString(DateFormat);
}

QDateTime Database::DateTimeFromText(const QString& text) {
    // The stored format is tried first, then ISO 8601 with its 'T' separator. If neither matches,
    // the result is an invalid QDateTime.
    QDateTime dateTime = QDateTime::fromString(text, DateFormat);
    if (!dateTime.isValid())
        dateTime = QDateTime::fromString(text, Qt::ISODate);
    return dateTime;
}

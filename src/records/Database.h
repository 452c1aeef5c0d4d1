#pragma once

#include <QSqlDatabase>
#include <QString>

class QDateTime;
class QSqlError;
struct sqlite3;

// One SQLite database file held open by the program (the kit register's Data1, the results'
// Data2) for the whole run, on a connection of its own. Opened in WAL mode with full synchronous
// commits, so that a row is on disk the moment its statement returns, and the file survives a
// crash or a power cut.
//
// While it is open, nothing else in the program may open the file (or its -wal and -shm) in any
// other way: on Linux, closing any other descriptor of the file drops this connection's locks, and
// the next outside reader (a backup script, the sqlite3 shell) then deletes the live log with the
// rows that were committed to it. So the file's kind is found out through SQLite itself, the
// upgrade and the backup run on this connection, and there is one Database per file.
class Database {
public:
    enum class OpenMode { Existing, Create };
    // Why a file could not be opened or a statement failed, in the worker's terms.
    enum class Problem {
        None,
        Missing,
        Exists,
        NotADatabase,
        Damaged,
        ReadOnly,
        Locked,
        Full,
        Unreadable,
        Other
    };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Existing: the file must already be an SQLite database. Create: the file must be missing or
    // empty and becomes a new database. A file that SQLite cannot write (the file or its folder is
    // read-only) is opened for reading: readOnly() then says so and nothing is ever written. A
    // file that is not a database or is damaged is never opened, and so never changed. Another
    // program's lock is waited for (busy time-out) and then reported as Locked. A file that another
    // Database of this process holds open is refused: there is one connection per file.
    bool open(const QString& path, OpenMode mode, QString* error = nullptr);
    void close();
    bool isOpen() const;
    bool readOnly() const { return readOnly_; }
    // Why the last open() failed.
    Problem openProblem() const { return openProblem_; }
    QString path() const { return path_; }
    // For queries: QSqlQuery query(db.handle());
    QSqlDatabase handle() const { return db_; }
    // SQLite's own handle of the same connection, for a read that steps through many rows
    // without the Qt driver's per-value copies; nullptr while closed. Never closed by the caller.
    sqlite3* connection() const;
    // A failed SQLite call on connection() as the Qt driver reports it (the engine's text, the
    // driver's words for the step, the code), for describe().
    QSqlError nativeError(int code, const char* driverText) const;
    QString connectionName() const { return connectionName_; }

    // Runs one statement without values; the error text when it fails.
    bool exec(const QString& statement, QString* error = nullptr);
    // Names of the table's columns in their order; empty when the table does not exist.
    QStringList columns(const QString& table) const;
    // Whether the schema could be read and holds that table; nothing when it could not be read.
    enum class TablePresence { Present, Absent, Unknown };
    TablePresence hasTable(const QString& table) const;

    // A consistent copy of the database (with whatever its log holds) made by SQLite's online
    // backup into a temporary file beside the target, which is then synced and renamed over the
    // target. The live file is never read any other way. On failure the old target stays.
    bool backupTo(const QString& target, QString* error = nullptr);

    // The worker's words for a failed statement on this file: what happened, naming the file,
    // and what to do; the engine's own text follows.
    QString describe(const QSqlError& error) const;
    // The same in one short line naming the file only (for the result prompt's narrow field).
    QString describeBriefly(const QSqlError& error) const;
    static Problem Classify(const QSqlError& error);
    // The same, with the system's reason behind an I/O error of this connection (a full disk).
    Problem classify(const QSqlError& error) const;
    static QString Message(const QString& path, Problem problem, const QString& engineText = {});

    // For tests that stand in for a crash: the last close leaves the log as it is, as a killed
    // process would.
    void keepLogOnClose();

    // Datum_Mereni is stored as this text, so that date ranges compare as text.
    static QString DateTimeText(const QDateTime& dateTime);
    static QDateTime DateTimeFromText(const QString& text);

private:
    bool connect(const QString& uri, QString* engineText, Problem* problem);
    static QString FileKey(const QString& path);
    bool fail(Problem problem, const QString& engineText, QString* error);
    void dropConnection();

    QString connectionName_;
    QString path_;
    QSqlDatabase db_;
    QString fileKey_; // while open: this file's entry among the files open in the process
    bool readOnly_ = false;
    Problem openProblem_ = Problem::None;
};

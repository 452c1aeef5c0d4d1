#pragma once

#include <QSqlDatabase>
#include <QString>

class QDateTime;

// One SQLite database file held open by the program (the kit register's Data1, the results'
// Data2), on a connection of its own. Opened in WAL mode with full synchronous commits, so that a
// row is on disk the moment its statement returns, and the file survives a crash or a power cut.
// A file that is not an SQLite database is never opened, and so never changed.
class Database {
public:
    enum class FileKind { Missing, Empty, Sqlite, Foreign, Unreadable };
    enum class OpenMode { Existing, Create };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // What a file of that name holds; decided from its header, without opening it as a database.
    static FileKind Inspect(const QString& path);
    // The worker's words for a file that the program leaves alone, naming the file.
    static QString ForeignFileMessage(const QString& path, FileKind kind);

    // Existing: the file must already be an SQLite database. Create: the file must be missing or
    // empty and becomes a new database.
    bool open(const QString& path, OpenMode mode, QString* error = nullptr);
    void close();
    bool isOpen() const;
    QString path() const { return path_; }
    // For queries: QSqlQuery query(db.handle());
    QSqlDatabase handle() const { return db_; }
    QString connectionName() const { return connectionName_; }

    // Runs one statement without values; the error text when it fails.
    bool exec(const QString& statement, QString* error = nullptr);
    // Names of the table's columns in their order; empty when the table does not exist.
    QStringList columns(const QString& table) const;

    // Datum_Mereni is stored as this text, so that date ranges compare as text.
    static QString DateTimeText(const QDateTime& dateTime);
    static QDateTime DateTimeFromText(const QString& text);

private:
    QString connectionName_;
    QString path_;
    QSqlDatabase db_;
};

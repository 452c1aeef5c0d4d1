#include "records/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const char SqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                               'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

Database::Database()
    : connectionName_(QStringLiteral("tavorin-db-%1").arg(quintptr(this), 0, 16)) {}

Database::~Database() {
    close();
}

Database::FileKind Database::Inspect(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (!info.isFile())
        return FileKind::Foreign;
    if (info.size() == 0)
        return FileKind::Empty;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Unreadable;
    const QByteArray head = file.read(sizeof SqliteHeader);
    if (head.size() < int(sizeof SqliteHeader))
        return FileKind::Foreign;
    return head == QByteArray(SqliteHeader, sizeof SqliteHeader) ? FileKind::Sqlite
                                                                 : FileKind::Foreign;
}

QString Database::ForeignFileMessage(const QString& path, FileKind kind) {
    const QString name = QDir::toNativeSeparators(path);
    const QString what = kind == FileKind::Unreadable
                             ? QStringLiteral("Soubor %1 nelze přečíst.").arg(name)
                             : QStringLiteral("Soubor %1 není databáze, kterou program umí otevřít "
                                              "(např. databáze převzatá ze starší instalace).")
                                   .arg(name);
    return what + QStringLiteral("\r\nSoubor zůstal beze změny; program pracuje bez jeho dat.");
}

bool Database::open(const QString& path, OpenMode mode, QString* error) {
    close();
    const FileKind kind = Inspect(path);
    const bool usable = mode == OpenMode::Existing
                            ? kind == FileKind::Sqlite
                            : (kind == FileKind::Missing || kind == FileKind::Empty);
    if (!usable) {
        if (kind == FileKind::Missing)
            setError(error,
                     QStringLiteral("Soubor %1 neexistuje.").arg(QDir::toNativeSeparators(path)));
        else if (kind == FileKind::Foreign || kind == FileKind::Unreadable)
            setError(error, ForeignFileMessage(path, kind));
        else
            setError(error,
                     QStringLiteral("Soubor %1 již existuje.").arg(QDir::toNativeSeparators(path)));
        return false;
    }

    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(path);
    // Another connection (the upgrade, a second object) may hold a write lock for a moment.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db_.open()) {
        setError(error, db_.lastError().text());
        close();
        return false;
    }
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next() ||
        query.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0) {
        setError(error, query.lastError().isValid()
                            ? query.lastError().text()
                            : QStringLiteral("Databázi nelze přepnout do režimu WAL."));
        query.finish();
        close();
        return false;
    }
    query.finish();
    if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        setError(error, query.lastError().text());
        query.finish();
        close();
        return false;
    }
    path_ = path;
    return true;
}

void Database::close() {
    if (db_.isValid()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
    }
    path_.clear();
}

bool Database::isOpen() const {
    return db_.isValid() && db_.isOpen();
}

bool Database::exec(const QString& statement, QString* error) {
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
    const QSqlRecord record = db_.record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

QString Database::DateTimeText(const QDateTime& dateTime) {
    return dateTime.toString(DateFormat);
}

QDateTime Database::DateTimeFromText(const QString& text) {
    QDateTime dateTime = QDateTime::fromString(text, DateFormat);
    if (!dateTime.isValid())
        dateTime = QDateTime::fromString(text, Qt::ISODate);
    return dateTime;
}

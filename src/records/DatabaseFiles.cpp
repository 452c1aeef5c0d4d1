#include "records/DatabaseFiles.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "core/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>

#include <utility>
#include <vector>

struct DatabaseFiles::TableSpec {
    QString fileName;
    QString backupName;
    QString table;
    QString createStatement;
    std::vector<std::pair<QString, QString>> laterColumns; // name, declared type
    QStringList indexStatements;
};

const DatabaseFiles::TableSpec& DatabaseFiles::KitSpec() {
    static const TableSpec tableSpec{
        KitFile,
        KitBackup,
        QStringLiteral("Kit"),
        QStringLiteral("CREATE TABLE Kit (ID INTEGER, Nazev_Kitu TEXT, Metoda INTEGER, "
                       "Nuklid INTEGER, Cistota REAL, Necistota REAL)"),
        {{QStringLiteral("Par_1"), QStringLiteral("REAL")},
         {QStringLiteral("Par_2"), QStringLiteral("REAL")}},
        {}};
    return tableSpec;
}

const DatabaseFiles::TableSpec& DatabaseFiles::ResultSpec() {
    static const TableSpec tableSpec{
        ResultsFile,
        ResultsBackup,
        QStringLiteral("Result"),
        QStringLiteral("CREATE TABLE Result (ID INTEGER, Datum_Mereni TEXT, Uzivatel_M TEXT, "
                       "Nazev_Kitu TEXT, Metoda INTEGER, Nuklid TEXT, Spod_1 REAL, Spod_2 REAL, "
                       "Horn_1 REAL, Horn_2 REAL, Cistota REAL, Necistota REAL, Pozadi REAL)"),
        {{QStringLiteral("Par_1"), QStringLiteral("REAL")},
         {QStringLiteral("Par_2"), QStringLiteral("REAL")},
         {QStringLiteral("Spod_3"), QStringLiteral("REAL")},
         {QStringLiteral("Horn_3"), QStringLiteral("REAL")}},
        // Date ranges and the ID search of the results list; IDs are still assigned by the program.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS Result_Datum_Mereni ON Result (Datum_Mereni)"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS Result_ID ON Result (ID)")}};
    return tableSpec;
}

DatabaseFiles::DatabaseFiles(Services& services) : services_(services) {}

DatabaseFiles::Presence DatabaseFiles::Check(const QString& path,
                                             const TableSpec& tableSpec) const {
    switch (Database::Inspect(path)) {
    case Database::FileKind::Missing:
    case Database::FileKind::Empty: // left behind by a creation that did not finish
        return Presence::NeedsCreate;
    case Database::FileKind::Foreign:
    case Database::FileKind::Unreadable:
        return Presence::Foreign;
    case Database::FileKind::Sqlite:
        break;
    }
    Database db;
    if (!db.open(path, Database::OpenMode::Existing))
        return Presence::Ready; // in use or locked: opening it later reports why
    if (!db.columns(tableSpec.table).isEmpty())
        return Presence::Ready;
    // No columns read: the table may be missing, or the file may be locked or damaged. Only a
    // schema that was read and holds no such table counts as missing; anything else is left
    // alone, so that a database in use is never moved aside.
    QSqlQuery query(db.handle());
    query.prepare(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(tableSpec.table);
    if (!query.exec() || !query.next())
        return Presence::Ready;
    return query.value(0).toInt() == 0 ? Presence::NeedsCreate : Presence::Ready;
}

void DatabaseFiles::StartUp(Database& data1, Database& data2) {
    const QString kitPath = services_.path(KitFile);
    const QString resultsPath = services_.path(ResultsFile);

    Presence kit = Check(kitPath, KitSpec());
    if (kit == Presence::NeedsCreate)
        CreateKitDatabase();
    services_.state.shell.KitDbPath = kitPath;

    Presence results = Check(resultsPath, ResultSpec());
    if (results == Presence::NeedsCreate)
        CreateResultsDatabase();
    services_.state.shell.ResultsDbPath = resultsPath;

    UpgradeDatabases();

    OpenDataControl(data1, kitPath, kit);
    OpenDataControl(data2, resultsPath, results);
}

void DatabaseFiles::OpenDataControl(Database& control, const QString& path, Presence presence) {
    if (presence == Presence::Foreign) {
        services_.dialogs.MessageBox(MessageIcon::Critical,
                                     Database::ForeignFileMessage(path, Database::Inspect(path)));
        return;
    }
    QString error;
    if (!control.open(path, Database::OpenMode::Existing, &error))
        services_.dialogs.MessageBox(MessageIcon::Critical, error);
}

void DatabaseFiles::CreateKitDatabase() {
    Create(KitSpec());
}
void DatabaseFiles::CreateResultsDatabase() {
    Create(ResultSpec());
}

void DatabaseFiles::ReportStep(const QString& fileName, const QString& error) {
    services_.status.ShowStatusMessage(fileName + QStringLiteral(": ") + error, 1);
    services_.clock.waitSeconds(1.1);
}

void DatabaseFiles::Create(const TableSpec& tableSpec) {
    const QString path = services_.path(tableSpec.fileName);
    const Database::FileKind kind = Database::Inspect(path);
    if (kind == Database::FileKind::Foreign || kind == Database::FileKind::Unreadable) {
        services_.dialogs.MessageBox(MessageIcon::Critical,
                                     Database::ForeignFileMessage(path, kind));
        return;
    }

    // 1. A database that is there is copied aside before it is replaced.
    if (kind == Database::FileKind::Sqlite) {
        {
            // Everything in the write-ahead log goes into the file first, so that the copy is
            // complete and no stale log is left beside the new file.
            Database settle;
            if (settle.open(path, Database::OpenMode::Existing))
                settle.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        // Never replaced without its copy; its log goes only with the file itself.
        if (BackupFile(path, services_.path(tableSpec.backupName))) {
            if (QFile::remove(path)) {
                QFile::remove(path + QStringLiteral("-wal"));
                QFile::remove(path + QStringLiteral("-shm"));
            } else {
                ReportStep(tableSpec.fileName, QStringLiteral("Soubor nelze smazat."));
            }
        }
    }

    // 2.-4. Create the file, its table, close it.
    Database db;
    QString error;
    if (!db.open(path, Database::OpenMode::Create, &error)) {
        ReportStep(tableSpec.fileName, error);
        ReportStep(tableSpec.fileName,
                   QStringLiteral("Tabulku %1 nelze vytvořit.").arg(tableSpec.table));
        return;
    }
    if (!db.exec(tableSpec.createStatement, &error))
        ReportStep(tableSpec.fileName, error);
    db.close();
}

void DatabaseFiles::UpgradeDatabases() {
    Upgrade(KitSpec());
    Upgrade(ResultSpec());
}

void DatabaseFiles::Upgrade(const TableSpec& tableSpec) {
    Database db;
    if (!db.open(services_.path(tableSpec.fileName), Database::OpenMode::Existing))
        return;
    const QStringList present = db.columns(tableSpec.table);
    if (present.isEmpty())
        return;
    for (const auto& [column, type] : tableSpec.laterColumns) {
        if (!present.contains(column, Qt::CaseInsensitive))
            db.exec(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tableSpec.table, column, type));
    }
    for (const QString& statement : tableSpec.indexStatements)
        db.exec(statement);
}

bool DatabaseFiles::BackupFile(const QString& source, const QString& target) {
    bool copied = false;
    QFile in(source);
    QSaveFile out(target);
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
        copied = true;
        while (copied && !in.atEnd()) {
            const QByteArray chunk = in.read(1 << 16);
            copied = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        }
        if (copied)
            copied = out.commit();
        else
            out.cancelWriting();
    }
    if (copied)
        TextFile::SyncFolder(QFileInfo(target).absolutePath());
    if (copied)
        services_.dialogs.MessageBox(MessageIcon::Information, QStringLiteral("File copied!"));
    else
        services_.dialogs.MessageBox(MessageIcon::Critical,
                                     QStringLiteral("Error. File not copied!"));
    return copied;
}

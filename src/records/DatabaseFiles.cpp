/*
 * Creates and upgrades the two program databases at start-up. Each database is described by a
 * static TableSet: its file, backup file, main table, creation statement, columns added later and
 * further statements. StartUp records both paths in the shell state, opens the kit file and then
 * the results file, and then upgrades both. A missing or empty file is created, and an existing
 * file without its main table is first copied aside through Database::backupTo before it gets the
 * table. Read-only, unreadable or failing files are reported to the worker and left unchanged, and
 * Upgrade skips any database that is not open and writable.
 */
#include "records/DatabaseFiles.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "records/AuditTrail.h"
#include "records/CheckTable.h"
#include "records/StoredSpectra.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>
#include <vector>

// A fixed description of one database file, read by Open, Create and Upgrade.
struct DatabaseFiles::TableSet {
    QString fileName;
    QString backupName;
    QString table;
    QString createStatement;
    // Columns that older files may lack; Upgrade adds each missing one with ALTER TABLE and its
    // declared type.
    std::vector<std::pair<QString, QString>> laterColumns; // name, declared type
    // Upgrade runs these in list order on every start, whatever the file already holds, and does
    // not check their results.
    QStringList indexStatements; // and the tables added beside the original one
};

const DatabaseFiles::TableSet& DatabaseFiles::KitTables() {
    // Built once on the first call and returned by reference, so every caller sees the same set.
    static const TableSet tableSet{
        KitFile,
        KitBackup,
        QStringLiteral("Kit"),
        QStringLiteral("CREATE TABLE Kit (ID INTEGER, Nazev_Kitu TEXT, Metoda INTEGER, "
                       "Nuklid INTEGER, Cistota REAL, Necistota REAL)"),
        {{QStringLiteral("Par_1"), QStringLiteral("REAL")},
         {QStringLiteral("Par_2"), QStringLiteral("REAL")}},
        // The audit trail of the register.
        {AuditTrail::CreateStatement()}};
    return tableSet;
}

const DatabaseFiles::TableSet& DatabaseFiles::ResultTables() {
    // Same pattern for the results file; its extra statements run in the order listed here.
    static const TableSet tableSet{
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
         QStringLiteral("CREATE INDEX IF NOT EXISTS Result_ID ON Result (ID)"),
         // The count of a selection of kits within a date range, read from the index alone.
         QStringLiteral("CREATE INDEX IF NOT EXISTS Result_Nazev_Kitu_Datum_Mereni ON Result "
                        "(Nazev_Kitu, Datum_Mereni)"),
         // The trail of results, logins and the instrument's settings; each result's spectra.
         AuditTrail::CreateStatement(), StoredSpectra::CreateStatement(),
         StoredSpectra::IndexStatement(), StoredSpectra::UpgradeStatements()[0],
         StoredSpectra::UpgradeStatements()[1], StoredSpectra::UpgradeStatements()[2],
         // The detector's checks with a check source and the counts behind them.
         CheckTable::CreateStatement(), CheckTable::IndexStatement(),
         CheckTable::CountsCreateStatement(), CheckTable::CountsIndexStatement(),
         CheckTable::ResultCheckCreateStatement()}};
    return tableSet;
}

DatabaseFiles::DatabaseFiles(Services& services) : services_(services) {}

void DatabaseFiles::StartUp(Database& data1, Database& data2) {
    // The kit file is opened, and created if needed, before the results file. Upgrades run only
    // after both opens, so they see any table Create has just made.
    services_.state.shell.KitDbPath = services_.path(KitFile);
    services_.state.shell.ResultsDbPath = services_.path(ResultsFile);
    Open(data1, KitTables());
    Open(data2, ResultTables());
    UpgradeDatabases(data1, data2);
}

namespace {

// Missing, or left empty by a creation that did not finish: only looked up, never opened.
bool NeedsCreating(const QString& path) {
    const QFileInfo info(path);
    // A zero-byte regular file counts as needing creation; a folder at the path does not, so the
    // later open reports it.
    return !info.exists() || (info.isFile() && info.size() == 0);
}

} // namespace

// A missing or empty file goes straight to Create. Otherwise the file is opened, and any failure
// is shown and stops here.
void DatabaseFiles::Open(Database& control, const TableSet& tableSet) {
    const QString path = services_.path(tableSet.fileName);
    if (NeedsCreating(path)) {
        Create(control, tableSet);
        return;
    }
    QString error;
    if (!control.open(path, Database::OpenMode::Existing, &error)) {
        services_.dialogs.MessageBox(MessageIcon::Critical, error);
        return;
    }
    // A read-only file stays open for viewing with a warning; Create and Upgrade both skip it.
    if (control.readOnly()) {
        services_.dialogs.MessageBox(MessageIcon::Warning,
                                     Database::Message(path, Database::Problem::ReadOnly));
        return;
    }
    // Only a schema that was read and holds no such table counts as missing.
    if (control.hasTable(tableSet.table) == Database::TablePresence::Absent)
        Create(control, tableSet);
}

void DatabaseFiles::CreateKitDatabase(Database& data1) {
    Create(data1, KitTables());
}
void DatabaseFiles::CreateResultsDatabase(Database& data2) {
    Create(data2, ResultTables());
}

void DatabaseFiles::ReportStep(const QString& fileName, const QString& error) {
    // Each message is followed by a 1.1 s wait, so the two failure steps of a failed creation take
    // at least 2.2 s.
    services_.status.ShowStatusMessage(fileName + QStringLiteral(": ") + error, 1);
    services_.clock.waitSeconds(1.1);
}

// Opens the file itself when the caller has not: a missing or empty file with Create, anything
// else with Existing. The table is added only when hasTable reports Absent; Present returns
// without change, and Unknown is only reported.
void DatabaseFiles::Create(Database& control, const TableSet& tableSet) {
    const QString path = services_.path(tableSet.fileName);
    QString error;
    if (!control.isOpen()) {
        if (NeedsCreating(path)) {
            if (!control.open(path, Database::OpenMode::Create, &error)) {
                ReportStep(tableSet.fileName, error);
                ReportStep(tableSet.fileName,
                           QStringLiteral("Tabulku %1 nelze vytvořit.").arg(tableSet.table));
                services_.dialogs.MessageBox(MessageIcon::Critical, error);
                return;
            }
        } else if (!control.open(path, Database::OpenMode::Existing, &error)) {
            services_.dialogs.MessageBox(MessageIcon::Critical, error);
            return;
        }
    }
    if (control.readOnly())
        return;
    switch (control.hasTable(tableSet.table)) {
    case Database::TablePresence::Present:
        return; // a database in use is never replaced
    case Database::TablePresence::Unknown:
        ReportStep(tableSet.fileName,
                   QStringLiteral("Tabulku %1 nelze vytvořit.").arg(tableSet.table));
        return;
    case Database::TablePresence::Absent:
        break;
    }

    // 1. Whatever else the file holds is copied aside first; without the copy nothing changes.
    QSqlQuery query(control.handle());
    // The sqlite_master count decides whether anything needs saving. A fresh file has zero entries
    // and is not backed up; a file holding only other tables or indexes has more than zero and is
    // copied first.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next()) {
        ReportStep(tableSet.fileName, control.describe(query.lastError()));
        return;
    }
    const bool holdsSomething = query.value(0).toInt() > 0;
    query.finish();
    // A failed backup stops here, so the table is never added to a file whose content was not
    // copied.
    if (holdsSomething && !BackupFile(control, services_.path(tableSet.backupName)))
        return;

    // 2.-3. The table with its initial columns.
    if (!control.exec(tableSet.createStatement, &error))
        ReportStep(tableSet.fileName, error);
}

void DatabaseFiles::UpgradeDatabases(Database& data1, Database& data2) {
    Upgrade(data1, KitTables());
    Upgrade(data2, ResultTables());
}

// Works from the current column list: columns() gives nothing for a missing table, and then
// nothing is altered. Names are compared ignoring case; e.g. an old file with par_1 gets only
// Par_2. Failures of ALTER and of the further statements are not reported.
void DatabaseFiles::Upgrade(Database& control, const TableSet& tableSet) {
    if (!control.isOpen() || control.readOnly())
        return;
    const QStringList present = control.columns(tableSet.table);
    if (present.isEmpty())
        return;
    for (const auto& [column, type] : tableSet.laterColumns) {
        if (!present.contains(column, Qt::CaseInsensitive))
            control.exec(
                QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tableSet.table, column, type));
    }
    for (const QString& statement : tableSet.indexStatements)
        control.exec(statement);
}

// Reports the outcome in a message box either way and returns whether the copy was made, which
// Create uses to decide whether to go on.
bool DatabaseFiles::BackupFile(Database& source, const QString& target) {
    QString error;
    const bool copied = source.backupTo(target, &error);
    if (copied)
        services_.dialogs.MessageBox(MessageIcon::Information, QStringLiteral("File copied!"));
    else
        services_.dialogs.MessageBox(MessageIcon::Critical,
                                     QStringLiteral("Error. File not copied!\r\n") + error);
    return copied;
}

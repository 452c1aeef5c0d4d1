#pragma once

#include "records/Database.h"

#include <QString>

struct Services;

// The two database files of the program folder: the kit register (table Kit in kit.mdb) and the
// results (table Result in Results.mdb). Creates a missing file, brings an older one up to the
// current columns, and never touches a file of that name that is not an SQLite database. Every
// step runs on the program's one connection per file (Data1, Data2).
class DatabaseFiles {
public:
    static inline const QString KitFile = QStringLiteral("kit.mdb");
    static inline const QString ResultsFile = QStringLiteral("Results.mdb");
    static inline const QString KitBackup = QStringLiteral("KIT.ZAL");
    static inline const QString ResultsBackup = QStringLiteral("RESULTS.ZAL");

    explicit DatabaseFiles(Services& services);

    // Start-up: sets KitDbPath and ResultsDbPath, opens Data1 on the kit file and Data2 on the
    // results file (creating what is missing), then upgrades both through those connections.
    // These are the only connections on the two files for the whole run. A file that cannot be
    // used (not a database, damaged, locked by another program, unreadable) gets one message box
    // naming it and its Database stays closed; a read-only one is opened for reading and the
    // worker is told that nothing will be stored.
    void StartUp(Database& data1, Database& data2);

    // Create the file (opening the control on it) and its table with the initial columns. A
    // database that holds something else is copied to its backup first and the table is only
    // added when the copy succeeded; the file itself is never deleted. Failing steps are reported
    // on the status line and skipped.
    void CreateKitDatabase(Database& data1);
    void CreateResultsDatabase(Database& data2);

    // Adds the later columns, the indexes and the later tables (the audit trail, the spectra of
    // the results) where missing, on the open connections. Silent;
    // safe to run at any time (the help command runs it again).
    void UpgradeDatabases(Database& data1, Database& data2);

    // Copies the open database over target through SQLite's online backup (atomically); tells
    // the worker how it went.
    bool BackupFile(Database& source, const QString& target);

private:
    struct TableSet;
    static const TableSet& KitTables();
    static const TableSet& ResultTables();

    void Open(Database& control, const TableSet& tableSet);
    void Create(Database& control, const TableSet& tableSet);
    void Upgrade(Database& control, const TableSet& tableSet);
    void ReportStep(const QString& fileName, const QString& error);

    Services& services_;
};

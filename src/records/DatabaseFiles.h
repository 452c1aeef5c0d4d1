#pragma once

#include "records/Database.h"

#include <QString>

struct Services;

// The two database files of the program folder: the kit register (table Kit in kit.mdb) and the
// results (table Result in Results.mdb). Creates a missing file, brings an older one up to the
// current columns, and never touches a file of that name that is not an SQLite database.
class DatabaseFiles {
public:
    static inline const QString KitFile = QStringLiteral("kit.mdb");
    static inline const QString ResultsFile = QStringLiteral("Results.mdb");
    static inline const QString KitBackup = QStringLiteral("KIT.ZAL");
    static inline const QString ResultsBackup = QStringLiteral("RESULTS.ZAL");

    explicit DatabaseFiles(Services& services);

    // Start-up: creates what is missing, sets KitDbPath and ResultsDbPath, upgrades both files,
    // then opens Data1 on the kit file and Data2 on the results file. A file that is not an
    // SQLite database gets one message box naming it; its Database stays closed.
    void StartUp(Database& data1, Database& data2);

    // Create the file with its table and initial columns. An existing database is copied to its
    // backup first and only replaced when the copy succeeded. Failing steps are reported on the
    // status line and skipped.
    void CreateKitDatabase();
    void CreateResultsDatabase();

    // Adds the later columns and the indexes where missing. Silent; safe to run at any time.
    void UpgradeDatabases();

    // Copies source over target (atomically); tells the worker how it went.
    bool BackupFile(const QString& source, const QString& target);

private:
    struct TableSpec;
    static const TableSpec& KitSpec();
    static const TableSpec& ResultSpec();

    enum class Presence { Ready, NeedsCreate, Foreign };
    Presence Check(const QString& path, const TableSpec& tableSpec) const;
    void Create(const TableSpec& tableSpec);
    void Upgrade(const TableSpec& tableSpec);
    void ReportStep(const QString& fileName, const QString& error);
    void OpenDataControl(Database& control, const QString& path, Presence presence);

    Services& services_;
};

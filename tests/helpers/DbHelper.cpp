// A second program for the tests of the database files: it plays the program (start-up, help,
// kit save, result store, backup) in a process of its own that a test can kill, or an outside
// reader of the files (a backup script, the sqlite3 shell) that opens, reads and closes them.
//
//   read <db>              count the rows of Result with a plain SQLite connection, then close
//   hold <db> <ms>         hold an exclusive lock on the file for a while
//   hold-write <db> <ms>   hold the write lock (an open write transaction) for a while
//   program <folder>       every database step of the program, "ready", then one line a command
//                          from stdin: "store" (prints "stored <ID>"), "close" (no checkpoint)
//   loop <folder>          store results one after another, "stored <ID>" after each commit
//   kits <folder> <n>      add n kits
//   startup <folder>       start-up, then what it showed, what it could read and store
//   full-store <folder>    start-up, fill the disk, then try to store a result
//   write-config <folder>  write MCA.CFG from known values
//   set-pin <folder>       set a PIN in uzivatel.pin
//   try-pin <folder> <pin> a program start and one login try with that PIN (the one set above)
//   append-log <file> <line> append a line as the repeated measurement appends to TEMP.CSV
//   crash <folder> <n>     kill a "loop" process n times at random moments and print figures

#include "CrashLoop.h"

#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "instrument/McaConfig.h"
#include "measurement/ResultStore.h"
#include "records/DatabaseFiles.h"
#include "records/KitTable.h"
#include "repeat/RepeatFiles.h"
#include "shell/PinStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void Say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    // Straight to the descriptor: a line printed is a line the test sees, even if killed next.
    ssize_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

QString OneLine(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
}

class PrintingDialogs final : public Dialogs {
public:
    uint8_t Prompt(const PromptRequest&) override { return 1; }
    void PromptModeless(const PromptRequest&) override {}
    void NoRights() override {}
    void MessageBox(MessageIcon, const QString& text, const QString& = QString()) override {
        Say(QStringLiteral("message: ") + OneLine(text));
    }
};

class PrintingStatus final : public StatusLine {
public:
    void ShowStatusMessage(const QString& text, int) override {
        Say(QStringLiteral("status: ") + OneLine(text));
    }
};

struct Program {
    explicit Program(const QString& folder) : services{state, clock, dialogs, status, folder} {}

    void StartUp() { DatabaseFiles(services).StartUp(data1, data2); }

    bool StoreResult(int n, QString* error) {
        ResultRecord row;
        row.Datum_Mereni = QDateTime::currentDateTime();
        row.Uzivatel_M = QStringLiteral("Nováková");
        row.Nazev_Kitu = QStringLiteral("Pertechnetát");
        row.Metoda = 1;
        row.Nuklid = QStringLiteral("Tc-99m");
        row.Spod_1 = float(n);
        row.Horn_1 = 1000.0f;
        row.Cistota = 90.0f;
        if (!ResultStore(data2).Store(row, false, error))
            return false;
        lastId = row.ID;
        return true;
    }

    AppState state;
    RealClock clock;
    PrintingDialogs dialogs;
    PrintingStatus status;
    Services services;
    Database data1;
    Database data2;
    int lastId = 0;
};

int Read(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        Say(QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return 1;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM Result", -1, &statement, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        Say(QString::number(sqlite3_column_int(statement, 0)));
    else
        Say(QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(statement);
    // The last connection it knows of: SQLite checkpoints and deletes the log here, unless the
    // program's locks tell it that the file is still in use.
    sqlite3_close(db);
    return 0;
}

int Hold(const QString& path, int ms, const char* statements) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return 1;
    char* error = nullptr;
    if (sqlite3_exec(db, statements, nullptr, nullptr, &error) != SQLITE_OK) {
        Say(QStringLiteral("error: ") + QString::fromUtf8(error));
        sqlite3_free(error);
        sqlite3_close(db);
        return 1;
    }
    Say(QStringLiteral("held"));
    QThread::msleep(ulong(ms));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

int RunProgram(const QString& folder) {
    Program program(folder);
    program.StartUp();
    DatabaseFiles files(program.services);
    files.UpgradeDatabases(program.data1, program.data2); // the help command
    KitRecord kit;
    kit.Nazev_Kitu = QStringLiteral("MAA");
    kit.Metoda = 1;
    QString error;
    if (!KitTable(program.data1).InsertNew(kit, &error))
        Say(QStringLiteral("kit failed: ") + OneLine(error));
    if (!program.StoreResult(0, &error))
        Say(QStringLiteral("store failed: ") + OneLine(error));
    files.BackupFile(program.data1, program.services.path(DatabaseFiles::KitBackup));
    files.BackupFile(program.data2, program.services.path(DatabaseFiles::ResultsBackup));
    Say(QStringLiteral("ready"));
    std::string command;
    int n = 1;
    while (std::getline(std::cin, command)) {
        if (command == "store") {
            if (program.StoreResult(n++, &error))
                Say(QStringLiteral("stored %1").arg(program.lastId));
            else
                Say(QStringLiteral("store failed: ") + OneLine(error));
        } else if (command == "close") {
            program.data1.keepLogOnClose();
            program.data2.keepLogOnClose();
            program.data1.close();
            program.data2.close();
            Say(QStringLiteral("closed"));
            return 0;
        }
    }
    return 0;
}

int Loop(const QString& folder) {
    Program program(folder);
    program.StartUp();
    if (!program.data2.isOpen())
        return 1;
    Say(QStringLiteral("ready"));
    QString error;
    for (int n = 1;; ++n) {
        if (program.StoreResult(n, &error))
            Say(QStringLiteral("stored %1").arg(program.lastId));
        else
            Say(QStringLiteral("store failed: ") + OneLine(error));
    }
}

int Kits(const QString& folder, int count) {
    Program program(folder);
    program.StartUp();
    KitTable table(program.data1);
    for (int i = 0; i < count; ++i) {
        KitRecord kit;
        kit.Nazev_Kitu = QStringLiteral("Kit %1/%2").arg(::getpid()).arg(i);
        QString error;
        if (!table.InsertNew(kit, &error)) {
            Say(QStringLiteral("kit failed: ") + OneLine(error));
            return 1;
        }
    }
    Say(QStringLiteral("done"));
    return 0;
}

int CountRows(Database& db, const char* table) {
    QSqlQuery query(db.handle());
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))) ||
        !query.next())
        return -1;
    return query.value(0).toInt();
}

int StartUpReport(const QString& folder) {
    Program program(folder);
    program.StartUp();
    Say(QStringLiteral("kit open=%1 readonly=%2 rows=%3")
            .arg(program.data1.isOpen())
            .arg(program.data1.readOnly())
            .arg(program.data1.isOpen() ? CountRows(program.data1, "Kit") : -1));
    Say(QStringLiteral("results open=%1 readonly=%2 rows=%3")
            .arg(program.data2.isOpen())
            .arg(program.data2.readOnly())
            .arg(program.data2.isOpen() ? CountRows(program.data2, "Result") : -1));
    QString error;
    if (program.data2.isOpen()) {
        if (program.StoreResult(1, &error))
            Say(QStringLiteral("store ok"));
        else
            Say(QStringLiteral("store failed: ") + OneLine(error));
    }
    return 0;
}

int FullStore(const QString& folder) {
    Program program(folder);
    program.StartUp();
    QFile fill(folder + QStringLiteral("/fill"));
    if (!fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    const QByteArray block(4096, '\0');
    while (fill.write(block) == block.size()) {
    }
    fill.close();
    QString error;
    if (program.StoreResult(1, &error))
        Say(QStringLiteral("store ok"));
    else
        Say(QStringLiteral("store failed: ") + OneLine(error));
    return 0;
}

int WriteConfig(const QString& folder) {
    Program program(folder);
    program.state.mca.PeakCentre = 662;
    program.state.mca.HighVoltage[1] = 850.5f;
    const bool ok = WriteMcaConfig(program.services);
    Say(ok ? QStringLiteral("written") : QStringLiteral("not written"));
    return ok ? 0 : 1;
}

int SetPin(const QString& folder) {
    const RealClock clock;
    PinStore pins(folder + QStringLiteral("/uzivatel.pin"), clock, PinStore::Strength::Fast);
    pins.load();
    QString error;
    const bool ok = pins.setPin(QStringLiteral("Nováková"), QStringLiteral("4711"), &error);
    Say(ok ? QStringLiteral("written") : QStringLiteral("not written: ") + OneLine(error));
    return ok ? 0 : 1;
}

int TryPin(const QString& folder, const QString& pin) {
    const RealClock clock;
    PinStore pins(folder + QStringLiteral("/uzivatel.pin"), clock, PinStore::Strength::Fast);
    pins.load();
    const PinStore::Attempt attempt = pins.tryPin(QStringLiteral("Nováková"), pin);
    using Outcome = PinStore::Attempt::Outcome;
    switch (attempt.outcome) {
    case Outcome::Accepted:
        Say(QStringLiteral("accepted"));
        break;
    case Outcome::Wrong:
        Say(QStringLiteral("wrong"));
        break;
    case Outcome::Locked:
        Say(QStringLiteral("locked %1 s").arg(attempt.waitSeconds));
        break;
    case Outcome::NoPin:
        Say(QStringLiteral("no pin"));
        break;
    case Outcome::Unsaved:
        Say(QStringLiteral("unsaved: ") + attempt.reason);
        break;
    }
    return 0;
}

int AppendLog(const QString& file, const QString& line) {
    QString error;
    const bool ok = RepeatFiles::AppendLine(file, line, &error);
    Say(ok ? QStringLiteral("appended") : QStringLiteral("failed: ") + error);
    return ok ? 0 : 1;
}

int Crash(const QString& folder, int kills) {
    const CrashFigures f = RunCrashLoop(QCoreApplication::applicationFilePath(), folder, kills,
                                        quint32(QDateTime::currentMSecsSinceEpoch()));
    std::printf("kills:                 %d (%d during start-up)\n", f.kills, f.killedBeforeReady);
    std::printf("results reported:      %ld\n", f.reported);
    std::printf("rows in Result:        %ld\n", f.present);
    std::printf("reported but missing:  %ld\n", f.lost);
    std::printf("duplicate IDs:         %ld\n", f.duplicateIds);
    std::printf("integrity failures:    %d\n", f.integrityFailures);
    std::printf("open failures:         %d\n", f.openFailures);
    std::printf("time:                  %.1f s (%.1f ms a kill)\n", f.seconds,
                f.kills ? 1000.0 * f.seconds / f.kills : 0.0);
    for (const QString& problem : f.problems)
        std::printf("problem: %s\n", problem.toUtf8().constData());
    const bool sound = f.lost == 0 && f.duplicateIds == 0 && f.integrityFailures == 0 &&
                       f.openFailures == 0 && f.problems.isEmpty();
    return sound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s mode path [n]\n", argv[0]);
        return 2;
    }
    const QString mode = args[1];
    const QString path = args[2];
    const int n = args.size() > 3 ? args[3].toInt() : 0;
    if (mode == QLatin1String("read"))
        return Read(path);
    if (mode == QLatin1String("hold"))
        return Hold(path, n,
                    "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                    "SELECT count(*) FROM sqlite_master;");
    if (mode == QLatin1String("hold-write"))
        return Hold(path, n, "BEGIN IMMEDIATE;");
    if (mode == QLatin1String("program"))
        return RunProgram(path);
    if (mode == QLatin1String("loop"))
        return Loop(path);
    if (mode == QLatin1String("kits"))
        return Kits(path, n);
    if (mode == QLatin1String("startup"))
        return StartUpReport(path);
    if (mode == QLatin1String("full-store"))
        return FullStore(path);
    if (mode == QLatin1String("write-config"))
        return WriteConfig(path);
    if (mode == QLatin1String("set-pin"))
        return SetPin(path);
    if (mode == QLatin1String("try-pin") && args.size() > 3)
        return TryPin(path, args[3]);
    if (mode == QLatin1String("append-log") && args.size() > 3)
        return AppendLog(path, args[3]);
    if (mode == QLatin1String("crash"))
        return Crash(path, n);
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}

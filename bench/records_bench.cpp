// The kit register and the result table at sizes beyond a radiopharmacy's: the cost of one
// stored kit (a full-sync commit), of filling the grid, and of a day's results out of many.

#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"
#include "records/KitRegister.h"
#include "records/KitRegisterHost.h"
#include "records/KitTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Answers every prompt with 1 and drops every other message. One object serves as both the Dialogs
// and the StatusLine of Services.
class SilentDialogs final : public Dialogs, public StatusLine {
public:
    uint8_t Prompt(const PromptRequest&) override { return 1; }
    void PromptModeless(const PromptRequest&) override {}
    void NoRights() override {}
    void MessageBox(MessageIcon, const QString&, const QString&) override {}
    void ShowStatusMessage(const QString&, int) override {}
};

// Every call the register makes on its host does nothing.
class NoHost final : public KitRegisterHost {
public:
    void SetToolbarEnabled(int) override {}
    void SetKeyboardVisible(bool) override {}
    void HideMeasurementPanels() override {}
    void ShowRegisterPanel() override {}
    void OpenMeasurementPanel(const KitRecord&) override {}
    void Beep(int, int) override {}
};

// A program folder with both databases, as start-up leaves it.
struct Folder {
    // Members are built in declaration order, dir through dialogs before services, so dir.path()
    // is ready here though services is initialised first in the list. They are destroyed in
    // reverse, so the databases go before the directory.
    Folder() : services{state, clock, dialogs, dialogs, dir.path()} {
        DatabaseFiles(services).StartUp(data1, data2);
    }
    QTemporaryDir dir;
    AppState state;
    RealClock clock;
    SilentDialogs dialogs;
    Services services;
    Database data1, data2;
};

// All rows are written in one transaction. The third column runs through 1 to 13: i = 12 gives 13,
// i = 13 gives 1.
void FillKits(Database& db, int count) {
    db.handle().transaction();
    QSqlQuery query(db.handle());
    query.prepare("INSERT INTO Kit VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= count; ++i) {
        query.addBindValue(i);
        query.addBindValue(QStringLiteral("Kit %1").arg(i));
        query.addBindValue(1 + i % 13);
        query.addBindValue(0);
        query.addBindValue(95.5);
        query.addBindValue(2.0);
        query.addBindValue(0.0);
        query.addBindValue(0.0);
        query.exec();
    }
    db.handle().commit();
}

// Each iteration stores a new ID, so no insert meets a duplicate. Each Insert is timed with its
// own commit.
void KitSaveCommit(benchmark::State& bench) {
    Folder folder;
    KitTable table(folder.data1);
    int id = 0;
    for (auto _ : bench) {
        KitRecord kit{++id, QStringLiteral("MAA"), 1, 95.5f, 0, 0, 0, 0};
        benchmark::DoNotOptimize(table.Insert(kit));
    }
}
BENCHMARK(KitSaveCommit)->Unit(benchmark::kMicrosecond);

void LoadKitGrid(benchmark::State& bench) {
    Folder folder;
    // A single nuclide entry, held in the state that the register sees.
    folder.state.shell.Nuclides = {{1, "Tc-99m", 126, 154}};
    FillKits(folder.data1, int(bench.range(0)));
    NoHost host;
    KitRegister reg(folder.services, folder.data1, host);
    for (auto _ : bench) {
        reg.LoadKitGrid();
        benchmark::DoNotOptimize(reg.grid().gridRows());
    }
}
// Each iteration rebuilds the grid from the whole table, at 100 and at 10 000 kits.
BENCHMARK(LoadKitGrid)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// The part of it that reads the table (the rest makes the cells' texts).
void LoadKitTable(benchmark::State& bench) {
    Folder folder;
    FillKits(folder.data1, int(bench.range(0)));
    KitTable table(folder.data1);
    for (auto _ : bench)
        benchmark::DoNotOptimize(table.LoadAll());
}
BENCHMARK(LoadKitTable)->Arg(10000)->Unit(benchmark::kMillisecond);

// Rows are half an hour apart from 07:00 on 2015-01-01, so 100 000 rows span about 2083 days and
// the queried day falls inside them. Only the count query is timed.
void ResultsOfOneDay(benchmark::State& bench) {
    Folder folder;
    QSqlDatabase db = folder.data2.handle();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO Result (ID, Datum_Mereni, Nazev_Kitu, Metoda) VALUES (?, ?, ?, ?)");
    const QDateTime start(QDate(2015, 1, 1), QTime(7, 0));
    const int rows = int(bench.range(0));
    for (int i = 0; i < rows; ++i) {
        insert.addBindValue(i + 1);
        insert.addBindValue(Database::DateTimeText(start.addSecs(qint64(i) * 1800)));
        insert.addBindValue(QStringLiteral("MAA"));
        insert.addBindValue(1);
        insert.exec();
    }
    db.commit();
    QSqlQuery query(db);
    query.prepare("SELECT COUNT(*) FROM Result WHERE Datum_Mereni BETWEEN ? AND ?");
    for (auto _ : bench) {
        // The values are bound again before each exec.
        query.addBindValue(QStringLiteral("2016-03-14 00:00:00"));
        query.addBindValue(QStringLiteral("2016-03-14 23:59:59"));
        query.exec();
        query.next();
        benchmark::DoNotOptimize(query.value(0).toInt());
    }
}
BENCHMARK(ResultsOfOneDay)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The Qt SQL driver runs under a QCoreApplication, with no GUI.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

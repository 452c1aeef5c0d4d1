// The results archive at a large radiopharmacy's scale and beyond: a change of the selection up
// to the first paint of the list (and without the screen), with 100 000 and 1 000 000 stored
// results over one year; the memory the list takes; one day's list out of a million; the report
// to PDF, 100 and 1 000 rows.
// Runs offscreen: QT_QPA_PLATFORM=offscreen build/bench/archive_bench

#include "archive/ResultsList.h"
#include "archive/ResultsReport.h"
#include "archive/ui/ResultsPanel.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "methods/MethodCatalogue.h"
#include "printing/PdfFile.h"
#include "printing/PdfPagePainter.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

class SilentDialogs final : public Dialogs, public StatusLine {
public:
    uint8_t Prompt(const PromptRequest&) override { return 1; }
    void PromptModeless(const PromptRequest&) override {}
    void NoRights() override {}
    void MessageBox(MessageIcon, const QString&, const QString&) override {}
    void ShowStatusMessage(const QString&, int) override {}
};

double ResidentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

const QStringList Kits = {" MAA", " DTPA", " Pyrofosfát", " HMPAO", " MIBI", " Nanocoll"};

// A program folder whose Results.mdb holds n results spread evenly over the year 2025.
struct Archive {
    explicit Archive(int n) : services{state, clock, dialogs, dialogs, dir.path()} {
        state.MethodNames = MethodCatalogue::MethodNames();
        DatabaseFiles(services).StartUp(data1, data2);
        QSqlDatabase db = data2.handle();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO Result VALUES (?, ?, 'Laborant', ?, ?, ' Tc-99m', 20.5, 1.25, 80.75, "
            "3.5, 90, 5, 0.42, 0, 0, 7.5, 2.25)"));
        const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
        const qint64 step = 365LL * 24 * 3600 / n;
        for (int i = 0; i < n; ++i) {
            insert.addBindValue(i + 1);
            insert.addBindValue(Database::DateTimeText(start.addSecs(i * step)));
            insert.addBindValue(Kits[i % Kits.size()]);
            insert.addBindValue(1 + i % 13);
            insert.exec();
        }
        db.commit();
    }
    QTemporaryDir dir;
    AppState state;
    RealClock clock;
    SilentDialogs dialogs;
    Services services;
    Database data1, data2;
};

// The archives of each size, built on first use and kept for the benchmarks after it; owned by
// main, so they are closed while the application is still there.
class Archives {
public:
    Archive& of(int n) {
        auto& a = archives_[n];
        if (!a)
            a = std::make_unique<Archive>(n);
        return *a;
    }

private:
    std::map<int, std::unique_ptr<Archive>> archives_;
};

const QDateTime YearStart(QDate(2025, 1, 1), QTime(0, 0));
const QDateTime YearEnd(QDate(2025, 12, 31), QTime(23, 59, 59));

// "Ok" of the selection dialog over the whole year up to the list painted on screen.
void FilterChangeToFirstPaint(benchmark::State& bench, Archives& archives) {
    Archive& a = archives.of(int(bench.range(0)));
    const bool withKits = bench.range(1) != 0;
    MainWindow window(a.state, a.clock, a.dialogs);
    ResultsPanel panel(window, a.services, a.data2, nullptr, nullptr);
    window.panel(MainWindow::Panel::Vys_list)->show();
    window.show();
    QApplication::processEvents();
    const QStringList kits = withKits ? QStringList({"MAA", "Pyrofosfát"}) : QStringList();
    bool flip = false;
    for (auto _ : bench) {
        // Alternate between two selections so that every run is a real change.
        const QDateTime from = flip ? YearStart.addDays(1) : YearStart;
        flip = !flip;
        QTableView* grid = panel.grid();
        grid->hide();
        panel.logic().LoadResultsList(1, from, YearEnd, kits);
        grid->show();
        grid->viewport()->repaint();
    }
    bench.counters["rows"] = panel.logic().grid().recordCount();
}

// The same change of the selection without the screen: the count and the first block of rows,
// the part of the figure above that the sqlite3 CLI's "count + first 128 rows" stands beside.
void FilterChangeQueryOnly(benchmark::State& bench, Archives& archives) {
    Archive& a = archives.of(int(bench.range(0)));
    ResultsList list(a.services, a.data2, nullptr);
    const QStringList kits =
        bench.range(1) != 0 ? QStringList({"MAA", "Pyrofosfát"}) : QStringList();
    bool flip = false;
    for (auto _ : bench) {
        const QDateTime from = flip ? YearStart.addDays(1) : YearStart;
        flip = !flip;
        list.LoadResultsList(1, from, YearEnd, kits);
        benchmark::DoNotOptimize(list.grid().rowCells(1));
    }
    bench.counters["rows"] = list.grid().recordCount();
}

// Memory of the list: resident size after the whole year is listed, painted and scrolled
// through, against the same program with an empty list.
void ListMemory(benchmark::State& bench, Archives& archives) {
    Archive& a = archives.of(int(bench.range(0)));
    MainWindow window(a.state, a.clock, a.dialogs);
    ResultsPanel panel(window, a.services, a.data2, nullptr, nullptr);
    window.panel(MainWindow::Panel::Vys_list)->show();
    window.show();
    panel.logic().LoadResultsList(1, YearEnd.addDays(1), YearEnd.addDays(1));
    panel.grid()->viewport()->repaint();
    const double before = ResidentMb();
    for (auto _ : bench) {
        panel.logic().LoadResultsList(1, YearStart, YearEnd);
        QTableView* grid = panel.grid();
        grid->viewport()->repaint();
        for (int r = 0; r < panel.logic().grid().recordCount(); r += 997) {
            grid->scrollTo(grid->model()->index(r, 1));
            grid->viewport()->repaint();
        }
        grid->scrollToBottom();
        grid->viewport()->repaint();
    }
    bench.counters["extra_MB"] = ResidentMb() - before;
    bench.counters["last_row_shown"] = panel.grid()->rowAt(panel.grid()->viewport()->height() - 2);
}

// One day's list out of a million: the query (count and first rows) without the screen.
void OneDayQuery(benchmark::State& bench, Archives& archives) {
    Archive& a = archives.of(int(bench.range(0)));
    ResultsList list(a.services, a.data2, nullptr);
    const QDateTime day(QDate(2025, 6, 17), QTime(0, 0));
    for (auto _ : bench) {
        list.LoadResultsList(1, day, QDateTime(day.date(), QTime(23, 59, 59)), {},
                             ResultsQuery::Order::ById);
        benchmark::DoNotOptimize(list.grid().rowCells(1));
    }
    bench.counters["rows"] = list.grid().recordCount();
}

// The report of n rows drawn as a PDF and saved.
void ReportToPdf(benchmark::State& bench, Archives& archives) {
    Archive& a = archives.of(100000);
    const int n = int(bench.range(0));
    ResultsList list(a.services, a.data2, nullptr);
    list.LoadResultsList(0, {}, {});
    ResultsReport::Rows rows;
    rows.count = n;
    rows.cells = [&list](int r) { return list.grid().rowCells(r); };
    QTemporaryDir out;
    int k = 0;
    for (auto _ : bench) {
        PdfPagePainter painter(
            {QStringLiteral("Radiochemická čistota"), QStringLiteral("Laborant")});
        ResultsReport::PrintResultsReport(a.services, painter, rows);
        for (const QByteArray& document : painter.documents())
            PdfFile::Save(out.path(), QStringLiteral("Vysledky"), YearStart.addSecs(++k), document);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    Archives archives;
    benchmark::RegisterBenchmark(
        "FilterChangeToFirstPaint",
        [&archives](benchmark::State& bench) { FilterChangeToFirstPaint(bench, archives); })
        ->Args({100000, 0})
        ->Args({1000000, 0})
        ->Args({100000, 1})
        ->Args({1000000, 1})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark(
        "FilterChangeQueryOnly",
        [&archives](benchmark::State& bench) { FilterChangeQueryOnly(bench, archives); })
        ->Args({100000, 0})
        ->Args({1000000, 1})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "ListMemory", [&archives](benchmark::State& bench) { ListMemory(bench, archives); })
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark(
        "OneDayQuery", [&archives](benchmark::State& bench) { OneDayQuery(bench, archives); })
        ->Arg(1000000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(
        "ReportToPdf", [&archives](benchmark::State& bench) { ReportToPdf(bench, archives); })
        ->Arg(100)
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

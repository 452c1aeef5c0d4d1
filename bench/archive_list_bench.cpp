// "Všechna pracoviště" over a large shared archive: results of 20 stations over three years in a
// local PostgreSQL (filled by generate_series on the server, not through a station), one
// station's results panel reading it through the program's own reader. For each selection: the
// change of the selection up to the first paint of the list, the count that follows it, and the
// same first rows' query executed by psql beside them. A plain timed program:
//
//   archive_list_bench [RESULTS]       (default 4000000; 20000 for a smoke run)

#include "../tests/helpers/ArchiveStation.h"
#include "PgServer.h"

#include "archive/SharedResultsModel.h"
#include "archive/ui/ResultsPanel.h"
#include "archiveread/ArchiveListStatements.h"
#include "archiveread/ArchiveReading.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Stations = 20;
constexpr int Runs = 5;
const QDateTime First(QDate(2024, 1, 1), QTime(0, 0));
constexpr qint64 Span = 3LL * 365 * 24 * 3600; // seconds the results are spread over

// The archive's tables filled on the server: each result with its delivered entry, kits as the
// kit register names them (one in a thousand results of a rarely used kit), one result in a
// hundred deleted at its station.
QStringList FillStatements(qint64 n) {
    const QString stationOf =
        QStringLiteral("'Radiofarmacie ' || lpad((1 + i % %1)::text, 2, '0')").arg(Stations);
    const QString kit = QStringLiteral(
        "CASE WHEN i % 1000 = 999 THEN ' Leukoscan' ELSE (ARRAY[' MAA', ' DTPA', ' Pyrofosfát', "
        "' HMPAO', ' MIBI', ' Nanocoll'])[1 + i % 6] END");
    const QString when =
        QStringLiteral("timestamp '%1' + make_interval(secs => i * %2::float8 / %3)")
            .arg(First.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .arg(Span)
            .arg(n);
    const QString series = QStringLiteral(" FROM generate_series(1, %1) i").arg(n);
    return {
        QStringLiteral("INSERT INTO pracoviste (nazev, role) SELECT 'Radiofarmacie ' || "
                       "lpad(s::text, 2, '0'), 'bench_stanice' FROM generate_series(1, %1) s")
            .arg(Stations),
        QStringLiteral("INSERT INTO zaznam (pracoviste, soubor, zaznam, druh, poradi, otisk, "
                       "zalozeno) SELECT %1, 'Results.mdb', i, 'audit', i, md5(i::text), NULL")
                .arg(stationOf) +
            series,
        QStringLiteral("INSERT INTO vysledek SELECT %1, 'Results.mdb', i, i, i / %2 + 1, %3, "
                       "'Laborant', %4, 1 + i % 13, ' Tc-99m', 20.5, 1.25, 80.75, 3.5, 90, 5, "
                       "0.42, 0, 0, 7.5, 2.25")
                .arg(stationOf)
                .arg(Stations)
                .arg(when, kit) +
            series,
        QStringLiteral("INSERT INTO zaznam (pracoviste, soubor, zaznam, druh, poradi, otisk, "
                       "zalozeno) SELECT %1, 'Results.mdb', %2 + i, 'audit', %2 + i, "
                       "md5(i::text), NULL")
                .arg(stationOf)
                .arg(n) +
            series + QStringLiteral(" WHERE i % 100 = 7"),
        QStringLiteral("INSERT INTO zruseni SELECT %1, 'Results.mdb', %2 + i, %2 + i, i / %3 + 1, "
                       "%4, 'Vedoucí', '2026-01-01T08:00:00Z', i")
                .arg(stationOf)
                .arg(n)
                .arg(Stations)
                .arg(when) +
            series + QStringLiteral(" WHERE i % 100 = 7"),
        QStringLiteral("VACUUM ANALYZE"),
    };
}

// The statement of the list's first rows as psql runs it: prepared, then executed Runs times.
QStringList PsqlCommands(const ResultsQuery& query) {
    const ArchiveConnection::Statement statement =
        ArchiveListStatements::Rows(query, 0, SharedResultsModel::BlockRows, -1).statement;
    QStringList values;
    for (const ArchiveConnection::Value& value : statement.values)
        values << u'\'' + QString::fromUtf8(value.bytes).replace(u'\'', QStringLiteral("''")) +
                      u'\'';
    QString execute = QStringLiteral("EXECUTE prvni");
    if (!values.isEmpty())
        execute += u'(' + values.join(u',') + u')';
    QStringList commands{QStringLiteral("PREPARE prvni AS ") + QString::fromUtf8(statement.sql),
                         QStringLiteral("\\timing on")};
    for (int i = 0; i < Runs + 1; ++i) // the first run prepares the plan
        commands << execute;
    return commands;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of psql's "Time:" lines, the first (planning) run left out.
double PsqlMedianMs(const QString& output) {
    std::vector<double> times;
    const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
    for (auto it = time.globalMatch(output); it.hasNext();)
        times.push_back(it.next().captured(1).toDouble());
    if (!times.empty())
        times.erase(times.begin());
    return Median(times);
}

struct Selection {
    const char* name;
    ResultsQuery query;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    const qint64 results = argc > 1 ? std::max(1000LL, atoll(argv[1])) : 4000000;

    PgServer server;
    // The memory of a small archive server (Debian's default shared_buffers).
    server.extraConfig = "shared_buffers = 128MB\nmaintenance_work_mem = 256MB\n"
                         "max_wal_size = 4GB\ncheckpoint_timeout = 30min\n";
    QString error;
    const QString database = server.startWithArchive(QStringLiteral("bench_stanice"), &error);
    if (database.isEmpty()) {
        std::printf("no PostgreSQL archive: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    if (!PgServer::Psql(server.adminConninfo(database), FillStatements(results), &error)) {
        std::printf("filling the archive: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("archive filled: %lld results of %d stations in %.1f s\n", results, Stations,
                timer.elapsed() / 1000.0);

    // Station 01's results panel, as the program builds it, reading the archive as that station.
    QTemporaryDir folder;
    ArchiveStation station(folder.path());
    const QString conninfo = server.socketConninfo(database, QStringLiteral("bench_stanice"));
    ArchiveStation::WriteConfig(folder.path(), conninfo, QStringLiteral("Radiofarmacie 01"));
    ArchiveReading reading(ArchiveConfig::Read(folder.path()));
    MainWindow window(station.state, station.clock, station.dialogs);
    ResultsPanel panel(window, station.services, station.data2, nullptr, nullptr);
    panel.setSharedResults(&reading, [](int, const auto&, const QString&) {});
    window.panel(MainWindow::Panel::Vys_list)->show();
    window.show();
    QApplication::processEvents();

    const QDateTime last = First.addSecs(Span);
    const QDateTime lastDay(last.date(), QTime(23, 59, 59));
    auto range = [](QDateTime from, QDateTime to, QStringList kits) {
        ResultsQuery query;
        query.mode = 1;
        query.from = from;
        query.to = to;
        query.kits = kits;
        return query;
    };
    const Selection selections[] = {
        {"Vse ... (every result)", ResultsQuery{}},
        {"Ok, the last month", range(lastDay.addMonths(-1), lastDay, {})},
        {"Ok, the last year, MAA + Pyrofosfat",
         range(lastDay.addYears(-1), lastDay,
               {QStringLiteral("MAA"), QStringLiteral("Pyrofosfát")})},
        {"Ok, three years, a rare kit", range(First, lastDay, {QStringLiteral("Leukoscan")})},
        {"Ok, three years, a kit never used",
         range(First, lastDay, {QStringLiteral("Octreoscan")})},
        {"Ok, one day", range(QDateTime(last.date(), QTime(0, 0)), lastDay, {})},
    };

    // One selection shown, its first rows painted: the time, then the time until it is counted.
    auto show = [&](const ResultsQuery& query, double* paintMs, double* countedMs) {
        const auto listed = [&] {
            return std::count(station.status.messages.begin(), station.status.messages.end(),
                              QStringLiteral("Seznam ukazuje archiv výsledků všech pracovišť."));
        };
        const auto before = listed();
        const size_t messages = station.dialogs.messages.size();
        QElapsedTimer clock;
        clock.start();
        panel.LoadArchive(query);
        QEventLoop loop;
        while (listed() == before && station.dialogs.messages.size() == messages)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        panel.grid()->viewport()->repaint();
        *paintMs = clock.nsecsElapsed() / 1e6;
        const SharedResultsModel& model = panel.archive()->grid();
        // The count follows the first rows (a selection of one block is counted with them).
        const int firstBlock = model.recordCount();
        if (firstBlock == SharedResultsModel::BlockRows)
            while (model.recordCount() == firstBlock && station.dialogs.messages.size() == messages)
                loop.processEvents(QEventLoop::WaitForMoreEvents);
        *countedMs = clock.nsecsElapsed() / 1e6;
        return station.dialogs.messages.size() == messages;
    };

    double paint = 0, counted = 0;
    show(ResultsQuery{}, &paint, &counted); // the reader's connection opened
    std::printf("first question (connection opened): %.1f ms\n\n", paint);
    std::printf("%-40s %10s %10s %10s %12s\n", "selection", "rows", "paint ms", "psql ms",
                "counted ms");
    bool allWithin = true;
    for (const Selection& selection : selections) {
        std::vector<double> paints, counts;
        for (int run = 0; run < Runs; ++run) {
            // A different selection in between, so that each run is a real change.
            show(range(First, First.addDays(1), {}), &paint, &counted);
            if (!show(selection.query, &paint, &counted)) {
                std::printf("%s: %s\n", selection.name,
                            qPrintable(station.dialogs.messages.back()));
                return 1;
            }
            paints.push_back(paint);
            counts.push_back(counted);
        }
        QString output;
        const double psql = PgServer::Psql(conninfo, PsqlCommands(selection.query), &output)
                                ? PsqlMedianMs(output)
                                : -1;
        if (psql < 0)
            std::printf("psql: %s\n", qPrintable(output));
        std::printf("%-40s %10d %10.1f %10.1f %12.1f\n", selection.name,
                    panel.archive()->grid().recordCount(), Median(paints), psql, Median(counts));
        allWithin = allWithin && Median(paints) <= 300;
    }
    std::printf("\nfilter change to first paint %s 300 ms in every selection (medians of %d)\n",
                allWithin ? "within" : "NOT within", Runs);
    reading.Stop();
    return 0;
}

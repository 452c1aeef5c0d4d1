#include "../archivesync/ArchiveServerFixture.h"
#include "../archivesync/SilentServer.h"
#include "RunTool.h"
#include "SharedListFixture.h"

#include "archiveread/ArchiveReading.h"
#include "measurement/StoredRecomputation.h"

#include <QDir>

#include <algorithm>

namespace {

// The results panel of a station as the program builds it, reading the archive named in the
// station's ARCHIV.CFG.
struct StationScreen {
    explicit StationScreen(ArchiveStation& station)
        : station(station), window(station.state, station.clock, station.dialogs),
          panel(window, station.services, station.data2, nullptr, nullptr),
          reading(ArchiveConfig::Read(station.services.programFolder)) {
        panel.setPdfOnly(true);
        panel.setSharedResults(
            &reading,
            [this](int code, const SharedResults::Answer<std::vector<::StoredCount>>& counts,
                   const QString& name) {
                shown.push_back({code, counts.value, counts.error, name,
                                 this->station.state.measurement.CurrentResult});
            });
        window.panel(MainWindow::Panel::Vys_list)->show();
    }
    // "Vše ..." of every station; true when the list shows them.
    bool SelectAll() {
        const size_t messages = station.dialogs.messages.size();
        const size_t status = station.status.messages.size();
        SelectInForm11(panel, true, false, 0, [&] {
            return station.dialogs.messages.size() > messages ||
                   std::count(station.status.messages.begin() + qsizetype(status),
                              station.status.messages.end(), ArchiveListed) > 0;
        });
        return panel.showsArchive();
    }
    QString Cell(int row, int column) const {
        return panel.grid()->model()->index(row, column).data().toString();
    }

    ArchiveStation& station;
    MainWindow window;
    ResultsPanel panel;
    ArchiveReading reading;
    std::vector<ShownArchived> shown;
};

void ExpectSameCounts(const std::vector<::StoredCount>& archived,
                      const std::vector<::StoredCount>& stored) {
    ASSERT_EQ(archived.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        const ::StoredCount& a = archived[i];
        const ::StoredCount& s = stored[i];
        EXPECT_EQ(a.kind, s.kind) << i;
        EXPECT_EQ(a.number, s.number) << i;
        EXPECT_EQ(a.part, s.part) << i;
        EXPECT_EQ(a.used, s.used) << i;
        EXPECT_EQ(a.completed, s.completed) << i;
        EXPECT_EQ(a.realTime, s.realTime) << i;
        EXPECT_EQ(a.liveTime, s.liveTime) << i;
        EXPECT_EQ(a.firstChannel, s.firstChannel) << i;
        EXPECT_EQ(a.lastChannel, s.lastChannel) << i;
        EXPECT_EQ(a.windowCounts, s.windowCounts) << i;
        EXPECT_EQ(a.backgroundRate, s.backgroundRate) << i;
        EXPECT_EQ(a.demo, s.demo) << i;
        EXPECT_EQ(a.started, s.started) << i;
        EXPECT_TRUE(s.started.isValid()) << i;
        EXPECT_EQ(a.kevPerChannel, s.kevPerChannel) << i;
        EXPECT_EQ(a.mca, s.mca) << i;
        EXPECT_EQ(a.spectrum, s.spectrum) << i;
        EXPECT_EQ(a.damage, s.damage) << i;
    }
}

TEST_F(ArchiveServerTest, TwoStationsAreListedTogetherAndADeletionShowsAsDeleted) {
    TestFolder first, second;
    ArchiveStation a(first.folder.path());
    ArchiveStation b(second.folder.path());
    NewStation(first.folder.path(), QStringLiteral("Pracoviště A"));
    NewStation(second.folder.path(), QStringLiteral("Pracoviště B"));
    ASSERT_TRUE(a.StartSync(Fast()));
    ASSERT_TRUE(b.StartSync(Fast()));
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(a.Store(n));
        ASSERT_TRUE(b.Store(n));
    }
    a.state.shell.CurrentUserName = QStringLiteral("Vedoucí laboratoře");
    ASSERT_TRUE(a.Delete(1));
    ASSERT_TRUE(Delivered(a));
    ASSERT_TRUE(Delivered(b));

    StationScreen screen(a);
    ASSERT_TRUE(screen.SelectAll())
        << (a.dialogs.messages.empty() ? std::string() : a.dialogs.messages.back().toStdString());
    // Both stations' results in time order, each with its station; the deleted one stays.
    ASSERT_EQ(screen.panel.grid()->model()->rowCount(), 4);
    const std::vector<std::pair<QString, QString>> listed = {
        {QStringLiteral("Pracoviště A"), QStringLiteral("14.03.2026 08:00:01")},
        {QStringLiteral("Pracoviště B"), QStringLiteral("14.03.2026 08:00:01")},
        {QStringLiteral("Pracoviště A"), QStringLiteral("14.03.2026 08:00:02")},
        {QStringLiteral("Pracoviště B"), QStringLiteral("14.03.2026 08:00:02")}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(screen.Cell(r, SharedResultsModel::StationColumn), listed[size_t(r)].first);
        EXPECT_EQ(screen.Cell(r, 1), listed[size_t(r)].second);
        EXPECT_EQ(screen.Cell(r, 3), QStringLiteral(" MAA"));
        EXPECT_EQ(
            screen.panel.grid()->model()->index(r, 3).data(Qt::FontRole).value<QFont>().strikeOut(),
            r == 0)
            << r;
    }
    const SharedResults::Row* deleted = screen.panel.archive()->grid().archivedRow(1);
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->deleted);
    EXPECT_EQ(deleted->deletedBy, QStringLiteral("Vedoucí laboratoře"));
    EXPECT_LT(std::abs(deleted->deletedAt.secsTo(QDateTime::currentDateTimeUtc())), 600);

    // "Zruš" is refused, here and in the archive.
    screen.panel.archive()->CellClicked(2, 1);
    screen.panel.Delete();
    ASSERT_FALSE(a.dialogs.messages.empty());
    EXPECT_TRUE(a.dialogs.messages.back().startsWith(
        QStringLiteral("Výsledek pracoviště „Pracoviště B“ je v archivu jen ke čtení.")));
    EXPECT_EQ(a.Count(QStringLiteral("SELECT count(*) FROM Result")), 1);

    // "Info" of the other station's result: its counts exactly as that station keeps them, and
    // the recomputation from them agrees with the archived row.
    screen.panel.grid()->setCurrentIndex(screen.panel.grid()->model()->index(1, 3));
    screen.panel.Info();
    ASSERT_EQ(screen.shown.size(), 1u);
    EXPECT_EQ(screen.shown[0].station, QStringLiteral("Pracoviště B"));
    EXPECT_EQ(screen.shown[0].code, 6);
    ASSERT_TRUE(screen.shown[0].counts) << screen.shown[0].error.toStdString();
    QString error;
    const auto stored = StoredSpectra::Load(b.data2.handle(), 1, &error);
    ASSERT_TRUE(stored) << error.toStdString();
    ExpectSameCounts(*screen.shown[0].counts, *stored);
    const ResultRecord& row = screen.shown[0].row;
    EXPECT_EQ(row.ID, 1);
    EXPECT_EQ(row.Spod_1, 11.25f);
    EXPECT_EQ(row.Cistota, 93.4567f);
    // "Přepočítat" says of it what it says at the station that stored it.
    EXPECT_EQ(StoredRecomputation::Recompute(row, *screen.shown[0].counts).report,
              StoredRecomputation::Recompute(row, *stored).report);

    // The report: every row with its station, the deleted one marked.
    screen.panel.Print();
    const QStringList pdfs = QDir(screen.panel.pdfFolder()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    const ToolRun text =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QDir(screen.panel.pdfFolder()).filePath(pdfs[0]),
                 QStringLiteral("-")});
    if (text.exitCode == 0) {
        EXPECT_EQ(text.out.count(QStringLiteral("Pracoviště B")), 2);
        EXPECT_EQ(text.out.count(QStringLiteral("zrušeno, Pracoviště A")), 1);
    }
    ExpectIntact();
}

TEST_F(ArchiveServerTest, TheArchivesListHasTheOrderRangesAndKitsOfAStationsList) {
    // Three stations' results laid straight into the archive: equal times at several stations,
    // one without a time, kit names that a careless pattern would confuse.
    for (const char* sql :
         {"INSERT INTO pracoviste (nazev, role) SELECT 'S' || s, 'postgres' FROM "
          "generate_series(1, 3) s",
          "INSERT INTO zaznam (pracoviste, soubor, zaznam, druh, otisk) SELECT 'S' || (n % 3 + "
          "1), 'Results.mdb', n, 'vysledek', 'x' FROM generate_series(1, 600) n",
          "INSERT INTO vysledek (pracoviste, soubor, zaznam, id, datum_mereni, uzivatel_m, "
          "nazev_kitu, metoda, nuklid, cistota) SELECT 'S' || (n % 3 + 1), 'Results.mdb', n, "
          "n, CASE WHEN n = 77 THEN NULL ELSE timestamp '2026-03-01 00:00:00' + (n / 3) * "
          "interval '1 hour' END, 'Laborant', (ARRAY[' MAA', ' maa-x', ' DTPA', '50%_kit', "
          "'500kit'])[n % 5 + 1], 1, ' Tc-99m', n / 10.0 FROM generate_series(1, 600) n"}) {
        QString error;
        ASSERT_TRUE(server->execAdmin(database, QString::fromUtf8(sql), &error))
            << error.toStdString();
    }
    const QString role = NewStation(TestFolder().folder.path(), QStringLiteral("Čtenář"));
    ArchiveConfig config;
    config.state = ArchiveConfig::State::Valid;
    config.server = server->socketConninfo(database, role);
    config.station = QStringLiteral("Čtenář");
    ArchiveReading reading(config);
    QObject context;

    auto read = [&](const ResultsQuery& query, qint64 offset, int limit, qint64 total) {
        std::optional<SharedResults::Answer<std::vector<SharedResults::Row>>> answer;
        reading.ReadRows(reading.NewSelection(), query, offset, limit, total, &context,
                         [&](const auto& a) { answer = a; });
        EXPECT_TRUE(ArchiveStation::WaitUntil([&] { return answer.has_value(); }, 30000));
        EXPECT_TRUE(answer && answer->value) << (answer ? answer->error.toStdString() : "");
        return answer && answer->value ? *answer->value : std::vector<SharedResults::Row>{};
    };
    auto count = [&](const ResultsQuery& query) {
        std::optional<SharedResults::Answer<qint64>> answer;
        reading.CountRows(reading.NewSelection(), query, &context,
                          [&](const auto& a) { answer = a; });
        EXPECT_TRUE(ArchiveStation::WaitUntil([&] { return answer.has_value(); }, 30000));
        return answer && answer->value ? *answer->value : -1;
    };

    // The whole archive: the result without a time first (as SQLite orders it), then time,
    // station and the order of storing.
    const std::vector<SharedResults::Row> all = read(ResultsQuery{}, 0, -1, -1);
    ASSERT_EQ(all.size(), 600u);
    EXPECT_EQ(all[0].key.entry, 77);
    EXPECT_FALSE(all[0].values[1].isValid());
    for (size_t i = 2; i < all.size(); ++i) {
        const auto key = [](const SharedResults::Row& r) {
            return std::tuple(r.values[1].toString(), r.key.station, r.key.entry);
        };
        EXPECT_LT(key(all[i - 1]), key(all[i])) << i;
    }
    EXPECT_EQ(all[1].values[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(all[1].values[1], QVariant(QStringLiteral("2026-03-01 00:00:00")));
    EXPECT_EQ(all[1].values[10].typeId(), QMetaType::Double);
    EXPECT_EQ(count(ResultsQuery{}), 600);
    // Blocks read from either end are the same rows.
    for (qint64 offset : {0, 128, 256, 384, 512, 590}) {
        const std::vector<SharedResults::Row> block = read(ResultsQuery{}, offset, 128, 600);
        ASSERT_EQ(block.size(), size_t(std::min<qint64>(128, 600 - offset))) << offset;
        for (size_t i = 0; i < block.size(); ++i)
            EXPECT_EQ(block[i].key, all[size_t(offset) + i].key) << offset << " " << i;
    }

    // Ranges from 00:00:00 of the first day to the end given; kits by a part of their name,
    // regardless of case, "%" and "_" as themselves.
    struct Case {
        QDate from, to;
        QStringList kits;
        qint64 expected;
    };
    auto inRange = [](int n, const QDate& from, const QDate& to) {
        if (n == 77)
            return false;
        const QDateTime when = QDateTime(QDate(2026, 3, 1), QTime(0, 0)).addSecs(3600 * (n / 3));
        return when.date() >= from && when.date() <= to;
    };
    auto expect = [&](const QDate& from, const QDate& to, const std::vector<int>& kits) {
        qint64 n = 0;
        for (int i = 1; i <= 600; ++i)
            n += inRange(i, from, to) &&
                 (kits.empty() || std::find(kits.begin(), kits.end(), i % 5) != kits.end());
        return n;
    };
    const QDate d1(2026, 3, 1), d2(2026, 3, 2), d5(2026, 3, 5);
    const std::vector<Case> cases = {
        {d1, d1, {}, expect(d1, d1, {})},
        {d2, d5, {}, expect(d2, d5, {})},
        {d1, d5, {QStringLiteral("maa")}, expect(d1, d5, {0, 1})},
        {d1, d5, {QStringLiteral("MAA"), QStringLiteral("DTPA")}, expect(d1, d5, {0, 1, 2})},
        {d1, d5, {QStringLiteral("50%")}, expect(d1, d5, {3})},
        {d1, d5, {QStringLiteral("_")}, expect(d1, d5, {3})},
        {d2, d2, {QStringLiteral("kit")}, expect(d2, d2, {3, 4})},
    };
    for (const Case& c : cases) {
        ResultsQuery query;
        query.mode = 1;
        query.from = QDateTime(c.from, QTime(12, 0));
        query.to = QDateTime(c.to, QTime(23, 59, 59));
        query.kits = c.kits;
        EXPECT_EQ(count(query), c.expected)
            << c.from.toString().toStdString() << " " << c.kits.join(u',').toStdString();
        EXPECT_EQ(qint64(read(query, 0, -1, -1).size()), c.expected);
    }
}

TEST_F(SharedListTest, ASilentArchiveCostsTheScreenNothing) {
    SilentServer silent;
    Store(1, "2026-03-14 09:00:00");
    panel.LoadToday();
    ArchiveConfig config;
    config.state = ArchiveConfig::State::Valid;
    config.server =
        QStringLiteral("host=127.0.0.1 port=%1 dbname=tavorin user=stanice").arg(silent.port);
    config.station = QStringLiteral("G");
    ArchiveReader::Settings settings;
    settings.connectTimeoutMs = 800;
    ArchiveReading reading(config, settings);
    UseArchive(reading);
    dialogs.expectMessage(QStringLiteral("Archiv výsledků všech pracovišť je nedostupný "
                                         "(server neodpověděl včas).\r\nSeznam ukazuje dál "
                                         "výsledky tohoto pracoviště."));
    {
        LoopWatch watch;
        Select(true);
        EXPECT_GT(watch.ticks, 10);
    }
    EXPECT_EQ(silent.accepted, 1);
    EXPECT_FALSE(panel.showsArchive());
    EXPECT_EQ(panel.logic().grid().recordCount(), 1);
}

} // namespace

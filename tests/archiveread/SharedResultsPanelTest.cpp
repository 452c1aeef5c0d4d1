#include "RunTool.h"
#include "SharedListFixture.h"

#include "archive/SharedResultsModel.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>

namespace {

StoredResult Result(int id, const QString& when, const QString& kit = QStringLiteral(" MAA")) {
    StoredResult r;
    r.id = id;
    r.when = when;
    r.kit = kit;
    return r;
}

// Every control of Form11 by name and place.
std::map<QString, QRect> Controls(const SelectionDialog& dialog) {
    std::map<QString, QRect> controls;
    int unnamed = 0;
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (w->parentWidget() == &dialog || w->parentWidget()->parentWidget() == &dialog)
            controls[w->objectName().isEmpty() ? QStringLiteral("#%1").arg(++unnamed)
                                               : w->objectName()] = w->geometry();
    }
    return controls;
}

TEST_F(SharedListTest, FormElevenOffersAllStationsOnlyToAStationOfTheArchiveAndMovesNothing) {
    std::map<QString, QRect> before;
    QSize sizeBefore;
    panel.setSelectionOpened([&](SelectionDialog& dialog) {
        EXPECT_FALSE(dialog.allStationsBox());
        EXPECT_FALSE(dialog.findChild<QCheckBox*>());
        before = Controls(dialog);
        sizeBefore = dialog.size();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("tla2")), Qt::LeftButton);
    });
    panel.Select();

    FakeArchive archive;
    UseArchive(archive);
    panel.setSelectionOpened([&](SelectionDialog& dialog) {
        QCheckBox* box = dialog.allStationsBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->objectName(), QStringLiteral("chkVsechnaPracoviste"));
        EXPECT_EQ(box->text(), QStringLiteral("Všechna pracoviště"));
        EXPECT_FALSE(box->isChecked());
        EXPECT_GE(box->height(), 40);
        EXPECT_EQ(dialog.width(), sizeBefore.width());
        EXPECT_LE(dialog.height(), 600);
        EXPECT_TRUE(dialog.rect().contains(box->geometry()));
        // Below the buttons, and everything else where it was.
        QPushButton* storno = dialog.findChild<QPushButton*>(QStringLiteral("tla2"));
        EXPECT_GT(box->y(), storno->geometry().bottom());
        std::map<QString, QRect> after = Controls(dialog);
        after.erase(box->objectName());
        EXPECT_EQ(after, before);
        QTest::mouseClick(storno, Qt::LeftButton);
    });
    panel.Select();
    EXPECT_EQ(archive.reads.size(), 0u) << "nothing is read before the worker asks";
}

TEST_F(SharedListTest, TheArchiveIsListedWhenItAnswersWithTheStationOfEachRow) {
    Store(1, "2026-03-14 09:00:00");
    panel.LoadToday();
    FakeArchive archive;
    for (int i = 0; i < 300; ++i) {
        const QString station = i % 2 ? QStringLiteral("Pracoviště B") : archive.own;
        SharedResults::Row& row =
            archive.Add(station, 10 + i,
                        Result(i / 2 + 1, QDateTime(QDate(2026, 3, 1), QTime(8, 0))
                                              .addSecs(60 * i)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        if (i == 3) {
            row.deleted = true;
            row.deletedBy = QStringLiteral("Vedoucí");
            row.deletedAt = QDateTime(QDate(2026, 3, 14), QTime(9, 15), Qt::UTC);
        }
    }
    UseArchive(archive);
    QTableView* grid = panel.grid();
    ResultsGridModel* local = &panel.logic().grid();

    Select(true);
    ASSERT_TRUE(panel.showsArchive());
    ASSERT_NE(grid->model(), local);
    // The first block came first; the count followed it.
    EXPECT_EQ(archive.reads.front().offset, 0);
    EXPECT_EQ(archive.reads.front().limit, SharedResultsModel::BlockRows);
    EXPECT_EQ(archive.queries.front(), ResultsQuery{});
    EXPECT_EQ(archive.countReads, 1);
    EXPECT_EQ(grid->model()->rowCount(), 300);

    // Time, station, user, kit, method.
    QHeaderView* header = grid->horizontalHeader();
    std::vector<int> visible;
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            visible.push_back(header->logicalIndex(v));
    EXPECT_EQ(visible, std::vector<int>({1, SharedResultsModel::StationColumn, 2, 3, 4}));
    EXPECT_EQ(grid->model()->headerData(SharedResultsModel::StationColumn, Qt::Horizontal),
              QStringLiteral("Pracoviště"));
    int used = 2 * grid->frameWidth() + 40;
    for (int c : visible)
        used += grid->columnWidth(c);
    EXPECT_LE(used, grid->width()) << "nothing scrolls sideways";
    EXPECT_EQ(Cell(0, 1), QStringLiteral("01.03.2026 08:00:00"));
    EXPECT_EQ(Cell(1, SharedResultsModel::StationColumn), QStringLiteral("Pracoviště B"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(1, 3), QStringLiteral(" MAA"));

    // A deleted row stays, struck through; touching it says by whom and when.
    const QModelIndex deleted = grid->model()->index(3, 3);
    EXPECT_TRUE(deleted.data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(deleted.data(Qt::ForegroundRole).value<QColor>(), SharedResultsModel::DeletedColour);
    EXPECT_FALSE(grid->model()->index(2, 3).data(Qt::FontRole).value<QFont>().strikeOut());
    window.panel(MainWindow::Panel::Vys_list)->show();
    window.show();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(deleted).center());
    EXPECT_EQ(state.measurement.CurrentResult.ID, 2);
    EXPECT_EQ(status.messages.back(),
              QStringLiteral("Výsledek byl zrušen: Vedoucí, ") +
                  ResultsGridModel::DateText(archive.rows[3].deletedAt.toLocalTime()) + u'.');

    // A row beyond the first block shows "…" until its block comes, read from where it is.
    EXPECT_EQ(Cell(290, 1), SharedResultsModel::NotReadYet);
    ASSERT_TRUE(WaitUntil([&] { return Cell(290, 1) != SharedResultsModel::NotReadYet; }));
    EXPECT_EQ(Cell(290, 1), QStringLiteral("01.03.2026 12:50:00"));
    EXPECT_EQ(archive.reads.back().offset, 2 * SharedResultsModel::BlockRows);
    EXPECT_EQ(archive.reads.back().total, 300);

    // "Výsledky měření" shows this station's list again.
    panel.LoadToday();
    EXPECT_FALSE(panel.showsArchive());
    EXPECT_EQ(grid->model(), local);
    EXPECT_EQ(Cell(0, 3), QStringLiteral(" MAA"));
    EXPECT_FALSE(grid->isColumnHidden(2));
    EXPECT_EQ(grid->columnWidth(2), 140);
}

TEST_F(SharedListTest, AnArchiveThatCannotBeReachedLeavesTheListAsItWas) {
    Store(1, "2026-03-14 09:00:00");
    panel.LoadToday();
    FakeArchive archive;
    archive.Add(archive.own, 1, Result(1, "2026-03-01 08:00:00"));
    archive.failure = QStringLiteral("server neodpověděl včas");
    UseArchive(archive);
    dialogs.expectMessage(QStringLiteral("Archiv výsledků všech pracovišť je nedostupný "
                                         "(server neodpověděl včas).\r\nSeznam ukazuje dál "
                                         "výsledky tohoto pracoviště."));
    Select(true, true);
    EXPECT_FALSE(panel.showsArchive());
    EXPECT_EQ(panel.grid()->model(), &panel.logic().grid());
    EXPECT_EQ(panel.logic().grid().recordCount(), 1);

    // Once it answers, a later failure leaves the archive's list as it was.
    archive.failure.clear();
    Select(true);
    ASSERT_TRUE(panel.showsArchive());
    archive.failure = QStringLiteral("spojení se serverem je přerušeno");
    dialogs.expectMessage(QStringLiteral("Seznam zůstává, jak byl."));
    Select(true, true, 3);
    EXPECT_TRUE(panel.showsArchive());
    EXPECT_EQ(Cell(0, 1), QStringLiteral("01.03.2026 08:00:00"));
}

TEST_F(SharedListTest, ThisStationsListDropsAnArchiveAnswerStillToCome) {
    Store(1, "2026-03-14 09:00:00");
    FakeArchive archive;
    archive.Add(archive.own, 1, Result(1, "2026-03-01 08:00:00"));
    UseArchive(archive);
    panel.setSelectionOpened([&](SelectionDialog& dialog) {
        dialog.allStationsBox()->setChecked(true);
        QPushButton* ok = dialog.findChild<QPushButton*>(QStringLiteral("tla1"));
        QPushButton* all = dialog.findChild<QPushButton*>(QStringLiteral("lvButtons_H1"));
        QPushButton* storno = dialog.findChild<QPushButton*>(QStringLiteral("tla2"));
        QTest::mouseClick(all, Qt::LeftButton);
        // "Ok" and "Vše ..." wait for the archive; "Storno" does not.
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(all->isEnabled());
        EXPECT_TRUE(storno->isEnabled());
        QTest::mouseClick(storno, Qt::LeftButton);
    });
    panel.Select();
    // Before the archive answers, the worker takes this station's list ("Výsledky měření").
    panel.LoadToday();
    QTest::qWait(50);
    EXPECT_FALSE(panel.showsArchive());
    EXPECT_EQ(panel.grid()->model(), &panel.logic().grid());
    EXPECT_EQ(panel.logic().grid().recordCount(), 1);
    EXPECT_EQ(archive.forgotten.count(1), 1u);

    // Answered, the buttons take requests again.
    panel.setSelectionOpened([&](SelectionDialog& dialog) {
        dialog.allStationsBox()->setChecked(true);
        QPushButton* all = dialog.findChild<QPushButton*>(QStringLiteral("lvButtons_H1"));
        QTest::mouseClick(all, Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return panel.showsArchive(); }));
        EXPECT_TRUE(all->isEnabled());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("tla2")), Qt::LeftButton);
    });
    panel.Select();
}

TEST_F(SharedListTest, ZrusIsRefusedOnEveryArchivedRowAndNothingIsDeleted) {
    Store(1, "2026-03-01 08:00:00");
    FakeArchive archive;
    archive.Add(archive.own, 1, Result(1, "2026-03-01 08:00:00"));
    archive.Add(QStringLiteral("Pracoviště B"), 1, Result(1, "2026-03-01 08:00:00"));
    UseArchive(archive);
    Select(true);
    ASSERT_TRUE(panel.showsArchive());
    panel.archive()->CellClicked(1, 1);
    dialogs.expectMessage(QStringLiteral("Výsledek tohoto pracoviště zrušíte v seznamu tohoto "
                                         "pracoviště (Vyber bez volby „Všechna pracoviště“)."));
    panel.Delete();
    panel.archive()->CellClicked(2, 1);
    dialogs.expectMessage(QStringLiteral("Výsledek pracoviště „Pracoviště B“ je v archivu jen "
                                         "ke čtení.\r\nZrušit jej lze jen na tom pracovišti."));
    panel.Delete();
    EXPECT_EQ(StoredCount(), 1);
    EXPECT_EQ(panel.grid()->model()->rowCount(), 2);
}

TEST_F(SharedListTest, InfoShowsTheArchivedResultWithTheCountsReadFromTheArchive) {
    FakeArchive archive;
    StoredResult r = Result(7, "2026-03-02 10:11:12", QStringLiteral(" DTPA"));
    r.method = 3;
    r.cistota = 95.5f;
    r.spod1 = 1234.5f;
    archive.Add(QStringLiteral("Pracoviště B"), 42, r);
    ::StoredCount count;
    count.part = QStringLiteral("Spod_1");
    count.windowCounts = 4321;
    count.spectrum.assign(StoredSpectra::Channels + 1, 3);
    archive.counts[42] = {count};
    UseArchive(archive);
    Select(true);
    ASSERT_TRUE(panel.showsArchive());
    panel.grid()->setCurrentIndex(panel.grid()->model()->index(0, 3));
    panel.archive()->Pick(1);
    EXPECT_EQ(state.measurement.CurrentResult.ID, 7);
    EXPECT_EQ(state.measurement.CurrentResult.Nazev_Kitu, QStringLiteral(" DTPA"));
    EXPECT_EQ(state.measurement.CurrentResult.Datum_Mereni,
              QDateTime(QDate(2026, 3, 2), QTime(10, 11, 12)));
    EXPECT_EQ(state.measurement.CurrentResult.Cistota, 95.5f);
    EXPECT_EQ(state.measurement.CurrentResult.Spod_1, 1234.5f);

    panel.Info();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].code, 3);
    EXPECT_EQ(shown[0].station, QStringLiteral("Pracoviště B"));
    ASSERT_TRUE(shown[0].counts);
    ASSERT_EQ(shown[0].counts->size(), 1u);
    EXPECT_EQ(shown[0].counts->front().windowCounts, 4321);
    EXPECT_EQ(shown[0].counts->front().spectrum, count.spectrum);
    // Painted orange while shown, the panel waiting meanwhile; light green again after.
    EXPECT_EQ(shown[0].paintedRow, 1);
    EXPECT_TRUE(shown[0].panelEnabled) << "the panel waits only until the counts have come";
    EXPECT_EQ(panel.archive()->grid().paintedRow(), 0);
    EXPECT_TRUE(window.panel(MainWindow::Panel::Vys_list)->isEnabled());
    EXPECT_TRUE(shownLocal.empty());

    // Counts that cannot be read: the window says why, as for this station's results.
    archive.failure = QStringLiteral("server neodpověděl včas");
    panel.Info();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[1].counts);
    EXPECT_EQ(shown[1].error, QStringLiteral("server neodpověděl včas"));
}

TEST_F(SharedListTest, TheReportPrintsEveryArchivedRowWithItsStationAndDeletedOnesMarked) {
    // More rows than the first block holds: the rest is read for the report.
    FakeArchive archive;
    constexpr int Rows = SharedResultsModel::BlockRows + 16;
    for (int i = 0; i < Rows; ++i) {
        SharedResults::Row& row =
            archive.Add(i % 2 ? QStringLiteral("Pracoviště B") : archive.own, i + 1,
                        Result(i + 1, QDateTime(QDate(2026, 3, 1), QTime(8, 0))
                                          .addSecs(60 * i)
                                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        row.deleted = i == Rows - 3;
    }
    UseArchive(archive);
    Select(true);
    ASSERT_TRUE(panel.showsArchive());
    dialogs.expectPrompt(1, QStringLiteral("Vysledky_"));
    panel.Print();
    // Everything was read for it, in one answer.
    EXPECT_EQ(archive.reads.back().offset, 0);
    EXPECT_EQ(archive.reads.back().limit, -1);
    const QStringList pdfs = QDir(panel.pdfFolder()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    const ToolRun text = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"),
                                  QDir(panel.pdfFolder()).filePath(pdfs[0]), QStringLiteral("-")});
    if (text.exitCode != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    EXPECT_EQ(text.out.count(QStringLiteral("Pracoviště A")), Rows / 2);
    EXPECT_EQ(text.out.count(QStringLiteral("Pracoviště B")), Rows / 2);
    EXPECT_EQ(text.out.count(QStringLiteral("zrušeno, Pracoviště B")), 1);
    EXPECT_EQ(text.out.count(QStringLiteral("\f")), 8) << "18 rows a page";
}

} // namespace

#pragma once

#include "../archive/ArchiveFixture.h"
#include "../helpers/ArchiveStation.h"

#include "archive/ResultsGridModel.h"
#include "archive/SharedResults.h"
#include "archive/SharedResultsList.h"
#include "archive/ui/ResultsPanel.h"
#include "archive/ui/SelectionDialog.h"
#include "shell/ui/MainWindow.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <map>
#include <set>

// The shared archive held in memory: every answer comes later (queued to its context), as the
// reader's answers do; what was asked is kept.
class FakeArchive final : public SharedResults {
public:
    QString station() const override { return own; }
    quint64 NewSelection() override { return ++selections; }
    void Forget(quint64 selection) override { forgotten.insert(selection); }
    void ReadRows(quint64 selection, const ResultsQuery& query, qint64 offset, int limit,
                  qint64 total, QObject* context, RowsAnswer answer) override {
        reads.push_back({offset, limit, total});
        queries.push_back(query);
        Later(context, [this, selection, offset, limit, answer] {
            Answer<std::vector<Row>> a;
            a.error = failure;
            if (failure.isEmpty() && !forgotten.count(selection)) {
                const qint64 end =
                    limit < 0 ? qint64(rows.size()) : std::min<qint64>(rows.size(), offset + limit);
                a.value = std::vector<Row>(rows.begin() + std::min<qint64>(offset, end),
                                           rows.begin() + end);
            }
            answer(a);
        });
    }
    void CountRows(quint64 selection, const ResultsQuery&, QObject* context,
                   CountAnswer answer) override {
        ++countReads;
        Later(context, [this, selection, answer] {
            Answer<qint64> a;
            a.error = failure;
            if (failure.isEmpty() && !forgotten.count(selection))
                a.value = qint64(rows.size());
            answer(a);
        });
    }
    void ReadCounts(const Key& key, QObject* context, CountsAnswer answer) override {
        Later(context, [this, key, answer] {
            Answer<std::vector<StoredCount>> a;
            a.error = failure;
            if (failure.isEmpty())
                a.value = counts[key.entry];
            answer(a);
        });
    }

    // A row of the archive as a station would have stored it.
    Row& Add(const QString& station, qint64 entry, const StoredResult& r) {
        Row row;
        row.key = {station, QStringLiteral("Results.mdb"), entry};
        row.values = {qlonglong(r.id),
                      r.when,
                      r.user,
                      r.kit,
                      qlonglong(r.method),
                      QStringLiteral(" Tc-99m"),
                      double(r.spod1),
                      double(r.spod2),
                      double(r.horn1),
                      double(r.horn2),
                      double(r.cistota),
                      double(r.necistota),
                      double(r.pozadi),
                      0.0,
                      0.0,
                      double(r.spod3),
                      double(r.horn3)};
        rows.push_back(row);
        return rows.back();
    }

    struct Read {
        qint64 offset;
        int limit;
        qint64 total;
    };
    QString own = QStringLiteral("Pracoviště A");
    std::vector<Row> rows;
    std::map<qint64, std::vector<StoredCount>> counts; // by entry
    QString failure;                                   // every answer fails with it
    std::vector<Read> reads;
    std::vector<ResultsQuery> queries;
    int countReads = 0;
    quint64 selections = 0;
    std::set<quint64> forgotten;

private:
    template <typename F> static void Later(QObject* context, F f) {
        QMetaObject::invokeMethod(context, f, Qt::QueuedConnection);
    }
};

// What the status line says when the list shows the archive.
inline const QString ArchiveListed =
    QStringLiteral("Seznam ukazuje archiv výsledků všech pracovišť.");

// Form11 of the panel: "Všechna pracoviště" ticked or not, "Vše ..." or "Ok" (over today less
// the given days), then, once answered() holds, "Storno".
inline void SelectInForm11(ResultsPanel& panel, bool allStations, bool okInsteadOfAll,
                           int startDayDown, const std::function<bool()>& answered) {
    panel.setSelectionOpened([&](SelectionDialog& dialog) {
        ASSERT_TRUE(dialog.allStationsBox());
        dialog.allStationsBox()->setChecked(allStations);
        for (int i = 0; i < startDayDown; ++i)
            dialog.selection().Press(1);
        QTest::mouseClick(dialog.findChild<QPushButton*>(okInsteadOfAll
                                                             ? QStringLiteral("tla1")
                                                             : QStringLiteral("lvButtons_H1")),
                          Qt::LeftButton);
        if (allStations) {
            EXPECT_TRUE(ArchiveStation::WaitUntil(answered, 30000));
        }
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("tla2")), Qt::LeftButton);
    });
    panel.Select();
}

// What "Info" of an archived row opened.
struct ShownArchived {
    int code = 0;
    std::optional<std::vector<::StoredCount>> counts;
    QString error;
    QString station;
    ResultRecord row;
    int paintedRow = 0;
    bool panelEnabled = true;
};

// The results panel of a station of the shared archive (Results.mdb of its own, the archive
// behind a SharedResults).
class SharedListTest : public ArchiveFixture {
protected:
    SharedListTest()
        : window(state, clock, dialogs),
          panel(
              window, services, data2, [this](int code) { shownLocal.push_back(code); },
              [] {
                  return QStringList({"MAA", "DTPA"});
              }) {
        panel.setPdfOnly(true);
    }

    void UseArchive(SharedResults& source) {
        panel.setSharedResults(
            &source,
            [this](int code, const SharedResults::Answer<std::vector<::StoredCount>>& counts,
                   const QString& station) {
                shown.push_back({code, counts.value, counts.error, station,
                                 state.measurement.CurrentResult,
                                 panel.archive()->grid().paintedRow(),
                                 window.panel(MainWindow::Panel::Vys_list)->isEnabled()});
            });
    }

    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        return ArchiveStation::WaitUntil(done, timeoutMs);
    }

    // Form11 with "Všechna pracoviště" ticked (or not), then "Vše ..." (or "Ok" over today less
    // the given days), then "Storno" once the archive's answer has come (it lists, or a message
    // says why not).
    void Select(bool allStations, bool okInsteadOfAll = false, int startDayDown = 0) {
        const size_t messages = dialogs.seen.size();
        const auto listed =
            std::count(status.messages.begin(), status.messages.end(), ArchiveListed);
        SelectInForm11(panel, allStations, okInsteadOfAll, startDayDown, [&] {
            return std::count(status.messages.begin(), status.messages.end(), ArchiveListed) >
                       listed ||
                   dialogs.seen.size() > messages;
        });
    }

    QString Cell(int row, int column) const {
        return panel.grid()->model()->index(row, column).data().toString();
    }

    MainWindow window;
    ResultsPanel panel;
    std::vector<int> shownLocal;
    std::vector<ShownArchived> shown;
};

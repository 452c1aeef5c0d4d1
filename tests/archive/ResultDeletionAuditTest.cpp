/*
 * Checks that deleting a result through ResultsList removes both its row and its spectra. It also
 * checks that the deletion writes an audit entry naming the deleting user and holding the deleted
 * row's values as JSON. The test stores a result through ResultStore with an AuditTrail, loads
 * today's list and picks the row. It then switches the current user and confirms the prompt before
 * reading the newest audit row.
 */
#include "archive/ResultsList.h"
#include "measurement/ResultStore.h"
#include "records/AuditTrail.h"
#include "records/StoredSpectra.h"

#include "ArchiveFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class ResultDeletionAuditTest : public ArchiveFixture {
protected:
    // The list hands codes to show to this callback. This test never calls Info, so it ignores
    // them.
    ResultDeletionAuditTest() : list(services, data2, [](int) {}) {}

    // Runs a statement that yields one value. If the statement fails or returns no row, the
    // expectation fails and the value read is 0.
    int Count(const QString& statement) {
        QSqlQuery q(data2.handle());
        EXPECT_TRUE(q.exec(statement) && q.next());
        return q.value(0).toInt();
    }

    ResultsList list;
};

} // namespace

TEST_F(ResultDeletionAuditTest, DeletionThroughTheListKeepsTheRowInTheTrail) {
    // The storing user is set here; a different user deletes later, so the audit row proves it
    // records the user current at deletion.
    state.shell.CurrentUserName = QStringLiteral("Laborant");
    AuditTrail audit(data2, services);
    ResultStore store(data2, &audit);
    ResultRecord row;
    row.Datum_Mereni = QDateTime(QDate(2026, 3, 14), QTime(9, 0));
    row.Uzivatel_M = QStringLiteral("Laborant");
    row.Nazev_Kitu = QStringLiteral(" MAA");
    row.Metoda = 1;
    row.Nuklid = QStringLiteral(" Tc-99m");
    row.Spod_1 = 20.25f;
    row.Horn_1 = 79.5f;
    row.Cistota = 90;
    row.Pozadi = 0.125f;
    ::StoredCount count;
    // Two counts of 1025 channels each are stored, so the audit entry must report Spektra as 2.
    count.spectrum.assign(1025, 3);
    QString error;
    ASSERT_TRUE(store.Store(row, std::vector<::StoredCount>{count, count}, false, &error))
        << error.toStdString();
    ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM Spektrum")), 2);

    ASSERT_TRUE(list.LoadToday());
    // Picks the first data row, making it the current result that Delete acts on.
    list.CellClicked(1, 1);
    state.shell.CurrentUserName = QStringLiteral("Vedoucí");
    // Answers the delete prompt with button 1, so Delete goes ahead.
    dialogs.expectPrompt(1);
    list.Delete();

    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Result")), 0);
    // The spectra went with it: the next result would get the same ID.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Spektrum")), 0);
    QSqlQuery q(data2.handle());
    // Ordering by Poradi descending reads the last audit row written, the one left by Delete.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Uzivatel, Akce, Objekt, Podrobnosti FROM Audit "
                                      "ORDER BY Poradi DESC LIMIT 1")) &&
                q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Vedoucí"));
    EXPECT_EQ(q.value(1).toString(), AuditAction::ResultDeleted);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Result ID=1"));
    const QJsonObject values = QJsonDocument::fromJson(q.value(3).toByteArray()).object();
    EXPECT_EQ(values.value(QStringLiteral("ID")).toInt(), 1);
    // The date comes back in the database's text form with seconds, not in the list's display
    // form.
    EXPECT_EQ(values.value(QStringLiteral("Datum_Mereni")).toString(),
              QStringLiteral("2026-03-14 09:00:00"));
    EXPECT_EQ(values.value(QStringLiteral("Uzivatel_M")).toString(), QStringLiteral("Laborant"));
    EXPECT_EQ(values.value(QStringLiteral("Nazev_Kitu")).toString(), QStringLiteral(" MAA"));
    // 20.25, 79.5 and 0.125 are exact in float, so the JSON doubles can be compared with ==.
    EXPECT_EQ(values.value(QStringLiteral("Spod_1")).toDouble(), 20.25);
    EXPECT_EQ(values.value(QStringLiteral("Horn_1")).toDouble(), 79.5);
    EXPECT_EQ(values.value(QStringLiteral("Pozadi")).toDouble(), 0.125);
    EXPECT_EQ(values.value(QStringLiteral("Spektra")).toInt(), 2);
}

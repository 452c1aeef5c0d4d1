// Raw spectra and the audit trail at a size beyond a radiopharmacy's: bytes per stored result
// with three background counts and three fractions, the time to store such a result (row,
// spectra and trail entry in one full-sync transaction) into a Results.mdb that already holds N
// results with their spectra index and N trail entries, and tavorin-audit verify over N entries.
// A plain timed program (run it by hand): audit_bench [N], N = 1000000 by default.

#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "measurement/ResultStore.h"
#include "records/AuditChain.h"
#include "records/AuditTrail.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

class SilentDialogs final : public Dialogs, public StatusLine {
public:
    uint8_t Prompt(const PromptRequest&) override { return 1; }
    void PromptModeless(const PromptRequest&) override {}
    void NoRights() override {}
    void MessageBox(MessageIcon, const QString&, const QString&) override {}
    void ShowStatusMessage(const QString&, int) override {}
};

struct Folder {
    Folder() : services{state, clock, dialogs, dialogs, dir.path()} {
        state.shell.CurrentUserName = QStringLiteral("Laborant");
        DatabaseFiles(services).StartUp(data1, data2);
    }
    QTemporaryDir dir;
    AppState state;
    RealClock clock;
    SilentDialogs dialogs;
    Services services;
    Database data1, data2;
};

// A realistic spectrum: a Poisson-like scatter under a photopeak.
std::vector<int32_t> Spectrum(std::mt19937& random) {
    std::vector<int32_t> s(1025, 0);
    std::poisson_distribution<int> low(40), peak(4000);
    for (int c = 1; c <= 1024; ++c)
        s[size_t(c)] = c > 100 && c < 120 ? peak(random) : c < 400 ? low(random) : low(random) / 8;
    return s;
}

std::vector<StoredCount> Counts(std::mt19937& random) {
    std::vector<StoredCount> counts;
    for (int i = 0; i < 6; ++i) {
        StoredCount c;
        c.kind = i < 3 ? StoredCount::Kind::Background : StoredCount::Kind::Fraction;
        c.number = i % 3 + 1;
        c.part = i < 3 ? QString() : QStringLiteral("Spod_%1").arg(i - 2);
        c.realTime = 10.2f;
        c.liveTime = 10;
        c.firstChannel = 100;
        c.lastChannel = 120;
        c.spectrum = Spectrum(random);
        c.windowCounts = 80000;
        counts.push_back(std::move(c));
    }
    return counts;
}

ResultRecord Row(int i) {
    ResultRecord row;
    row.Datum_Mereni = QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 60);
    row.Uzivatel_M = QStringLiteral("Laborant");
    row.Nazev_Kitu = QStringLiteral(" MAG3");
    row.Metoda = 11;
    row.Nuklid = QStringLiteral(" Tc-99m");
    row.Spod_1 = 12.5f;
    row.Spod_2 = 801.25f;
    row.Spod_3 = 40.75f;
    row.Cistota = 90;
    row.Pozadi = 3.5f;
    return row;
}

qint64 FileBytes(Database& db) {
    QSqlQuery q(db.handle());
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    q.finish();
    return QFileInfo(db.path()).size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::mt19937 random(17);

    // 1. Bytes per result: 500 results with their six spectra into a fresh file.
    {
        Folder folder;
        AuditTrail audit(folder.data2, folder.services);
        ResultStore store(folder.data2, &audit);
        const qint64 before = FileBytes(folder.data2);
        const int results = 500;
        for (int i = 0; i < results; ++i) {
            ResultRecord row = Row(i);
            store.Store(row, Counts(random), false, nullptr);
        }
        const qint64 after = FileBytes(folder.data2);
        std::printf("bytes per stored result (3 background counts + 3 fractions, row + spectra + "
                    "trail entry): %.0f\n",
                    double(after - before) / results);
    }

    // 2. Storing at N results: the table, the spectra index and the trail filled first.
    Folder folder;
    {
        QElapsedTimer fill;
        fill.start();
        QSqlDatabase db = folder.data2.handle();
        db.transaction();
        QSqlQuery result(db), spectrum(db), entry(db);
        result.prepare(QStringLiteral(
            "INSERT INTO Result (ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, Metoda, Nuklid, Spod_1, "
            "Spod_2, Horn_1, Horn_2, Cistota, Necistota, Pozadi, Par_1, Par_2, Spod_3, Horn_3) "
            "VALUES (?, ?, 'Laborant', ' MAG3', 11, ' Tc-99m', 1, 2, 0, 0, 90, 0, 3, 0, 0, 4, 0)"));
        // The spectra rows of the earlier results carry no blob here (6 x 4 KB x N would not fit
        // the machine); the index they fill is the one every store updates.
        spectrum.prepare(QStringLiteral(
            "INSERT INTO Spektrum (ID_Vysledku, Poradi, Druh) VALUES (?, ?, 'frakce')"));
        entry.prepare(QStringLiteral("INSERT INTO Audit (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                          .arg(QLatin1String(AuditChain::Columns)));
        QString previous = AuditChain::GenesisHash();
        for (int i = 1; i <= n; ++i) {
            result.addBindValue(i);
            result.addBindValue(Database::DateTimeText(Row(i).Datum_Mereni));
            result.exec();
            for (int k = 1; k <= 6; ++k) {
                spectrum.addBindValue(i);
                spectrum.addBindValue(k);
                spectrum.exec();
            }
            AuditChain::Entry e;
            e.number = i;
            e.utc = QStringLiteral("2020-01-01T08:00:00.000Z");
            e.local = QStringLiteral("2020-01-01T09:00:00.000+01:00");
            e.user = QStringLiteral("Laborant");
            e.action = AuditAction::ResultStored;
            e.object = QStringLiteral("Result ID=%1").arg(i);
            e.details = QStringLiteral("{\"ID\":%1,\"Metoda\":11,\"Spektra\":6}").arg(i);
            e.hash = AuditChain::Hash(previous, e);
            previous = e.hash;
            for (const QVariant& v :
                 {QVariant(e.number), QVariant(e.utc), QVariant(e.local), QVariant(e.user),
                  QVariant(e.action), QVariant(e.object), QVariant(e.details), QVariant(e.hash)})
                entry.addBindValue(v);
            entry.exec();
        }
        db.commit();
        std::printf("filled %d results, %d spectra rows and %d trail entries in %.1f s\n", n, 6 * n,
                    n, fill.elapsed() / 1000.0);
    }
    {
        AuditTrail audit(folder.data2, folder.services);
        ResultStore store(folder.data2, &audit);
        std::vector<double> times;
        for (int i = 0; i < 200; ++i) {
            ResultRecord row = Row(n + i + 1);
            const std::vector<StoredCount> counts = Counts(random);
            QElapsedTimer t;
            t.start();
            store.Store(row, counts, false, nullptr);
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("store one result with 6 spectra at %d results (full-sync WAL commit): median "
                    "%.2f ms, 95th percentile %.2f ms, max %.2f ms\n",
                    n, times[times.size() / 2], times[times.size() * 95 / 100], times.back());
    }
    const QString kitPath = folder.data1.path();
    const QString resultsPath = folder.data2.path();
    folder.data1.close();
    folder.data2.close();

    // 3. tavorin-audit verify over the N (+200) entries, as a separate process.
    QElapsedTimer verify;
    verify.start();
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tavorin-audit"),
               {QStringLiteral("verify"), kitPath, resultsPath});
    tool.waitForFinished(-1);
    std::printf("tavorin-audit verify over %d entries: %.2f s (exit %d)\n%s", n + 200,
                verify.elapsed() / 1000.0, tool.exitCode(),
                tool.readAllStandardOutput().constData());
    return 0;
}

#pragma once

// A station of the shared archive without windows, for the tests and the helper process that a
// test kills: its program folder with both database files as start-up leaves them, results and
// kits stored and results deleted through the program's own code (each with its trail entry and
// outbox entry), and the delivery to the archive.

#include "archive/ResultsList.h"
#include "archivesync/ArchiveConfig.h"
#include "archivesync/ArchiveSync.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "measurement/ResultStore.h"
#include "methods/MethodCatalogue.h"
#include "records/AuditTrail.h"
#include "records/DatabaseFiles.h"
#include "records/KitTable.h"
#include "records/StoredSpectra.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSqlQuery>

#include <functional>
#include <memory>
#include <vector>

// Answers every question with its first button and keeps what it was told.
class StationDialogs final : public Dialogs {
public:
    uint8_t Prompt(const PromptRequest&) override { return 1; }
    void PromptModeless(const PromptRequest&) override {}
    void NoRights() override {}
    void MessageBox(MessageIcon, const QString& text, const QString& = QString()) override {
        messages.push_back(text);
    }
    std::vector<QString> messages;
};

class StationStatus final : public StatusLine {
public:
    void ShowStatusMessage(const QString& text, int) override { messages.push_back(text); }
    std::vector<QString> messages;
};

struct ArchiveStation {
    explicit ArchiveStation(const QString& folder)
        : services{state, clock, dialogs, status, folder} {
        state.MethodNames = MethodCatalogue::MethodNames();
        state.shell.CurrentUserName = QStringLiteral("Laborant");
        DatabaseFiles(services).StartUp(data1, data2);
        kits.setAudit(&kitTrail);
    }
    ~ArchiveStation() { sync.reset(); }

    static bool WriteConfig(const QString& folder, const QString& server, const QString& name) {
        return TextFile::WriteLines(folder + QStringLiteral("/ARCHIV.CFG"),
                                    {QStringLiteral("; archiv výsledků"),
                                     QStringLiteral("server=") + server,
                                     QStringLiteral("pracoviste=") + name});
    }

    // The delivery as the program starts it; false without a valid ARCHIV.CFG.
    bool StartSync(const ArchiveSync::Settings& settings) {
        ArchiveConfig config = ArchiveConfig::Read(services.programFolder);
        if (config.state != ArchiveConfig::State::Valid)
            return false;
        sync = std::make_unique<ArchiveSync>(
            services, std::move(config),
            std::vector<ArchiveSync::File>{{DatabaseFiles::KitFile, &data1},
                                           {DatabaseFiles::ResultsFile, &data2}},
            settings);
        sync->Start();
        return true;
    }

    // A kit result with six counts (three of the background, three parts), as a measurement
    // stores it.
    bool Store(int n, QString* error = nullptr) {
        ResultRecord row;
        row.Datum_Mereni = QDateTime(QDate(2026, 3, 14), QTime(8, 0)).addSecs(n);
        row.Uzivatel_M = QStringLiteral("Nováková");
        row.Nazev_Kitu = QStringLiteral(" MAA");
        row.Metoda = 6;
        row.Nuklid = QStringLiteral(" Tc-99m");
        row.Spod_1 = 10.25f + float(n);
        row.Spod_2 = 3.5f;
        row.Horn_1 = 1000.125f;
        row.Cistota = 93.4567f;
        row.Necistota = 6.5433f;
        row.Pozadi = 0.75f;
        std::vector<StoredCount> counts;
        for (int i = 0; i < 6; ++i) {
            StoredCount count;
            count.kind = i < 3 ? StoredCount::Kind::Background : StoredCount::Kind::Fraction;
            count.number = i % 3 + 1;
            count.part = i < 3 ? QString() : QStringLiteral("Spod_%1").arg(i - 2);
            count.realTime = 10.0f;
            count.liveTime = 9.875f;
            count.firstChannel = 120;
            count.lastChannel = 160;
            count.windowCounts = 1000 + i + n;
            count.started = row.Datum_Mereni.addSecs(-600 + 60 * i);
            count.kevPerChannel = 0.5 + 0.25 * i;
            count.mca = 1 + i % 2;
            count.spectrum.assign(StoredSpectra::Channels + 1, 0);
            for (int c = 1; c <= StoredSpectra::Channels; ++c)
                count.spectrum[size_t(c)] = (c * 7 + n + i) % 997;
            counts.push_back(std::move(count));
        }
        QString failure;
        const bool stored = ResultStore(data2, &resultTrail).Store(row, counts, false, &failure);
        if (error)
            *error = failure;
        lastId = row.ID;
        return stored;
    }

    // "Zruš" on the result with this ID, through the results list.
    bool Delete(int id) {
        ResultsList list(services, data2, [](int) {});
        if (!list.LoadResultsList(0, {}, {}))
            return false;
        for (int row = 1; row <= list.grid().gridRows(); ++row) {
            if (list.grid().cell(row, 0) == QString::number(id)) {
                list.setCurrentCell(row, 1);
                list.Delete();
                return Count(QStringLiteral("SELECT count(*) FROM Result WHERE ID = %1").arg(id)) ==
                       0;
            }
        }
        return false;
    }

    bool AddKit(const QString& name) {
        KitRecord kit;
        kit.Nazev_Kitu = name;
        kit.Metoda = 1;
        kit.Nuklid = 1;
        kit.Cistota = 90;
        kit.Necistota = 10;
        return kits.InsertNew(kit);
    }

    int Count(const QString& sql, bool kitFile = false) const {
        QSqlQuery query((kitFile ? data1 : data2).handle());
        return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    }
    qint64 Waiting() const {
        return Count(QStringLiteral("SELECT count(*) FROM Odchozi WHERE Doruceno IS NULL"), true) +
               Count(QStringLiteral("SELECT count(*) FROM Odchozi WHERE Doruceno IS NULL"));
    }

    // Lets events run (the worker's answers) until the condition holds or the time is up.
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    AppState state;
    RealClock clock;
    StationDialogs dialogs;
    StationStatus status;
    Services services;
    Database data1;
    Database data2;
    AuditTrail resultTrail{data2, services};
    AuditTrail kitTrail{data1, services};
    KitTable kits{data1};
    std::unique_ptr<ArchiveSync> sync;
    int lastId = 0;
};

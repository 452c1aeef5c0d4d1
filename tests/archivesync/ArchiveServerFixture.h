#pragma once

#include "../helpers/ArchiveStation.h"
#include "PgServer.h"
#include "QtPrint.h"
#include "TestServices.h"

#include "archivesync/ArchiveConnection.h"
#include "archivesync/ArchiveVerify.h"

#include <gtest/gtest.h>

// The tests against a real PostgreSQL: one server for the whole test program, a new archive
// database (made by tavorin-archive init) for each test, a login role for each station.
class ArchiveServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (PgServer::BinDir().isEmpty())
            GTEST_SKIP() << "the PostgreSQL server (package postgresql) is not installed";
        QString error;
        server = PgServer::Shared(&error);
        ASSERT_TRUE(server) << error.toStdString();
        if (!server->running()) {
            ASSERT_TRUE(server->launch(&error)) << error.toStdString();
        }
        database = server->createArchive(&error);
        ASSERT_FALSE(database.isEmpty()) << error.toStdString();
    }
    void TearDown() override {
        if (server) {
            server->freeze(false);
            if (!server->running())
                server->launch(nullptr);
        }
    }

    // A station's login role and its folder's ARCHIV.CFG (over the Unix socket).
    QString NewStation(const QString& folder, const QString& name) {
        const QString role = QStringLiteral("st_%1_%2").arg(database).arg(++roles_);
        QString error;
        EXPECT_TRUE(server->createStationRole(role, QStringLiteral("heslo"), &error))
            << error.toStdString();
        EXPECT_TRUE(
            ArchiveStation::WriteConfig(folder, server->socketConninfo(database, role), name));
        return role;
    }
    static ArchiveSync::Settings Fast() {
        ArchiveSync::Settings settings;
        settings.connectTimeoutMs = 3000;
        settings.statementTimeoutMs = 5000;
        settings.firstRetryMs = 200;
        settings.longestRetryMs = 1000;
        settings.refusedRetryMs = 1000;
        return settings;
    }
    static bool Delivered(ArchiveStation& station, int timeoutMs = 60000) {
        return ArchiveStation::WaitUntil(
            [&] {
                return station.Waiting() == 0 &&
                       station.sync->state() == ArchiveSync::State::Connected;
            },
            timeoutMs);
    }

    ArchiveConnection::Rows Query(const QString& sql, const QString& user = {}) {
        ArchiveConnection connection;
        QString error;
        const QString conninfo = user.isEmpty() ? server->adminConninfo(database)
                                                : server->socketConninfo(database, user);
        EXPECT_TRUE(connection.open(conninfo, 10000, &error)) << error.toStdString();
        const auto rows = connection.exec(sql.toUtf8(), 30000, &error);
        EXPECT_TRUE(rows) << sql.toStdString() << ": " << error.toStdString();
        return rows.value_or(ArchiveConnection::Rows{});
    }
    qint64 Scalar(const QString& sql) {
        const auto rows = Query(sql);
        return rows.empty() || !rows[0][0] ? -1 : rows[0][0]->toLongLong();
    }
    std::vector<ArchiveVerify::Chain> Verify() {
        ArchiveConnection connection;
        QString error;
        EXPECT_TRUE(connection.open(server->adminConninfo(database), 10000, &error));
        const auto chains = ArchiveVerify::Verify(connection, &error);
        EXPECT_TRUE(chains) << error.toStdString();
        return chains.value_or(std::vector<ArchiveVerify::Chain>{});
    }
    void ExpectIntact() {
        for (const ArchiveVerify::Chain& chain : Verify()) {
            EXPECT_TRUE(chain.intact)
                << chain.station.toStdString() << " " << chain.file.toStdString() << ": "
                << chain.reason.toStdString();
            EXPECT_TRUE(chain.faults.isEmpty()) << chain.faults.join(u'\n').toStdString();
        }
    }
    // The archive holds exactly what the station's files hold: every trail entry and outbox
    // entry once, every result with its six spectra once.
    void ExpectSameAs(ArchiveStation& station, const QString& name) {
        for (const auto& [file, db] : {std::pair{QStringLiteral("kit.mdb"), &station.data1},
                                       std::pair{QStringLiteral("Results.mdb"), &station.data2}}) {
            const QString where =
                QStringLiteral(" WHERE pracoviste = '%1' AND soubor = '%2'").arg(name, file);
            const bool kit = db == &station.data1;
            EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM audit") + where),
                      station.Count(QStringLiteral("SELECT count(*) FROM Audit"), kit))
                << file.toStdString();
            EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM zaznam") + where),
                      station.Count(QStringLiteral("SELECT count(*) FROM Odchozi"), kit))
                << file.toStdString();
        }
        const QString where = QStringLiteral(" WHERE pracoviste = '%1'").arg(name);
        const qint64 results = Scalar(QStringLiteral("SELECT count(*) FROM vysledek") + where);
        EXPECT_EQ(results,
                  station.Count(QStringLiteral("SELECT count(*) FROM Odchozi WHERE ID_Vysledku "
                                               "IS NOT NULL")));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM spektrum") + where), 6 * results);
    }

    PgServer* server = nullptr;
    QString database;
    int roles_ = 0;
};

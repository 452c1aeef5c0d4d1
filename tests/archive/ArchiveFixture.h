#pragma once

#include "QtPrint.h"
#include "TestServices.h"

#include "methods/MethodCatalogue.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <ostream>

// One stored result as the test lays it into Results.mdb.
struct StoredResult {
    int id = 1;
    QString when; // "yyyy-MM-dd HH:mm:ss", as the program stores Datum_Mereni
    QString kit = QStringLiteral(" MAA");
    int method = 1;
    QString user = QStringLiteral("Laborant");
    float spod1 = 20, spod2 = 0, spod3 = 0, horn1 = 80, horn2 = 0, horn3 = 0;
    float cistota = 90, necistota = 5;
    float pozadi = 0.5f;
};

// The common fixture (virtual time starts at 14.03.2026 09:30) with both databases as start-up
// leaves them, on the program's own connections (Data1, Data2).
class ArchiveFixture : public ServicesTest {
protected:
    ArchiveFixture() {
        state.MethodNames = MethodCatalogue::MethodNames();
        DatabaseFiles(services).StartUp(data1, data2);
    }

    void TearDown() override { EXPECT_TRUE(dialogs.allAnswered()); }

    // Stored on the program's connection to Results.mdb, as the measurement stores a row.
    void Store(const StoredResult& r) {
        QSqlQuery q(data2.handle());
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "INSERT INTO Result (ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, Metoda, Nuklid, "
            "Spod_1, Spod_2, Horn_1, Horn_2, Cistota, Necistota, Pozadi, Par_1, Par_2, Spod_3, "
            "Horn_3) VALUES (?, ?, ?, ?, ?, ' Tc-99m', ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)")));
        for (const QVariant& v :
             {QVariant(r.id), QVariant(r.when), QVariant(r.user), QVariant(r.kit),
              QVariant(r.method), QVariant(r.spod1), QVariant(r.spod2), QVariant(r.horn1),
              QVariant(r.horn2), QVariant(r.cistota), QVariant(r.necistota), QVariant(r.pozadi),
              QVariant(r.spod3), QVariant(r.horn3)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    void Store(int id, const QString& when, const QString& kit = QStringLiteral(" MAA")) {
        StoredResult r;
        r.id = id;
        r.when = when;
        r.kit = kit;
        Store(r);
    }

    int StoredCount() {
        QSqlQuery q(data2.handle());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM Result"));
        q.next();
        return q.value(0).toInt();
    }

    Database data1, data2;
};

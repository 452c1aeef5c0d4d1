#pragma once

#include "TestServices.h"

#include "records/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The common fixture; every dialog a records test expects must have come.
class RecordsFixture : public ServicesTest {
protected:
    void TearDown() override { EXPECT_TRUE(dialogs.allAnswered()); }

    // Runs a statement on a database file, outside the program's own classes.
    static void Sql(const QString& file, const QStringList& statements) {
        Database db;
        const QFileInfo info(file);
        const Database::OpenMode mode = info.exists() && info.size() > 0
                                            ? Database::OpenMode::Existing
                                            : Database::OpenMode::Create;
        QString error;
        ASSERT_TRUE(db.open(file, mode, &error)) << error.toStdString();
        for (const QString& statement : statements)
            ASSERT_TRUE(db.exec(statement, &error)) << error.toStdString();
    }
};

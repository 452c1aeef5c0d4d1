#pragma once

#include "FakeDialogs.h"
#include "VirtualClock.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "records/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A program folder of its own, scripted dialogs, a recorded status line and virtual time.
class RecordsFixture : public ::testing::Test {
protected:
    RecordsFixture()
        : dialogs(state.shell), services{state, clock, dialogs, status, folder.path()} {}

    void TearDown() override { EXPECT_TRUE(dialogs.allAnswered()); }

    QString path(const QString& name) const { return folder.filePath(name); }

    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteAll(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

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

    QTemporaryDir folder;
    AppState state;
    VirtualClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services;
};

#pragma once

#include "FakeDialogs.h"
#include "VirtualClock.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "core/TextFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A program folder of the test's own (a temporary folder) and the files in it.
struct TestFolder {
    QString path(const QString& name) const { return folder.filePath(name); }

    // Writes a Windows-1250 text file into the program folder, lines ended by the given line end.
    void writeFile(const QString& name, const QStringList& lines,
                   const QByteArray& eol = "\r\n") const {
        WriteAll(path(name), [&] {
            QByteArray bytes;
            for (const QString& line : lines)
                bytes += TextFile::Encode(line) + eol;
            return bytes;
        }());
    }
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteAll(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    }

    QTemporaryDir folder;
};

// What most tests stand on: the program folder, the state, virtual time, scripted dialogs, the
// recorded status line and the Services over them.
struct TestServices : TestFolder {
    AppState state;
    VirtualClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
};

// The same as a GoogleTest fixture: class MyTest : public ServicesTest { ... };
class ServicesTest : public ::testing::Test, public TestServices {};

// One running program per program folder: the lock itself, and two real programs in one folder.

#include "app/ProgramLock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// Every file and folder under the folder with its size, time and content.
QStringList Snapshot(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QByteArray hash;
        if (info.isFile()) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        }
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch())
                       .arg(QString::fromLatin1(hash));
    }
    entries.sort();
    return entries;
}

// The demonstration build with its sample files in a program folder of its own.
bool PlaceProgram(const QString& folder) {
    const QString source = QStringLiteral(TAVORIN_PROGRAM_DIR);
    for (const char* name :
         {"Tavorin_2k_DEMO", "MCA.CFG", "NUKLIDY.DAT", "OPAK.CFG", "test.spk", "uzivatel.txt"}) {
        const QString from = source + u'/' + QLatin1String(name);
        const QString to = folder + u'/' + QLatin1String(name);
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
            !QFile::copy(from, to))
            return false;
    }
    return true;
}

// A program started in the folder, ended on every path.
struct Program {
    explicit Program(const QString& folder) {
        process.setProcessEnvironment([] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            return env;
        }());
        process.start(folder + QStringLiteral("/Tavorin_2k_DEMO"), QStringList());
    }
    ~Program() {
        process.kill();
        process.waitForFinished(10000);
    }
    // Waits until the condition holds, up to 30 s.
    static bool WaitFor(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 30000)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    bool SaysAlreadyRunning() {
        return WaitFor([this] {
            process.waitForReadyRead(20);
            said += process.readAllStandardError();
            return said.contains("Program Tavorin již běží ze složky");
        });
    }
    QProcess process;
    QByteArray said;
};

} // namespace

TEST(ProgramLock, OneHolderPerFolder) {
    QTemporaryDir a, b;
    {
        const ProgramLock first(a.path());
        EXPECT_EQ(first.state(), ProgramLock::State::Held);
        const ProgramLock second(a.path());
        EXPECT_EQ(second.state(), ProgramLock::State::TakenByAnother);
        const ProgramLock other(b.path());
        EXPECT_EQ(other.state(), ProgramLock::State::Held);
    }
    const ProgramLock again(a.path());
    EXPECT_EQ(again.state(), ProgramLock::State::Held) << "the lock goes with its holder";
    const ProgramLock missing(a.path() + QStringLiteral("/none"));
    EXPECT_EQ(missing.state(), ProgramLock::State::Unavailable);
    EXPECT_EQ(missing.reason(), QStringLiteral("soubor nebo složka neexistuje"));
    EXPECT_TRUE(QDir(a.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "nothing is created for the lock";
}

// A second program in a folder where one runs says so in Czech and ends without touching a file;
// the first runs on.
TEST(TwoPrograms, TheSecondInOneFolderSaysSoAndTouchesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(PlaceProgram(dir.path()));
    {
        // The folder held as a running program holds it: nothing of it may change.
        const ProgramLock running(dir.path());
        ASSERT_EQ(running.state(), ProgramLock::State::Held);
        const QStringList before = Snapshot(dir.path());
        Program second(dir.path());
        ASSERT_TRUE(second.SaysAlreadyRunning()) << second.said.constData();
        EXPECT_TRUE(second.said.contains(QDir::toNativeSeparators(dir.path()).toLocal8Bit()));
        EXPECT_EQ(Snapshot(dir.path()), before);
    }

    Program first(dir.path());
    ASSERT_TRUE(Program::WaitFor([&] { return QFileInfo::exists(dir.filePath("Results.mdb")); }))
        << "the first program did not start";
    Program second(dir.path());
    EXPECT_TRUE(second.SaysAlreadyRunning()) << second.said.constData();
    EXPECT_FALSE(first.process.waitForFinished(200)) << "the first one runs on";
}

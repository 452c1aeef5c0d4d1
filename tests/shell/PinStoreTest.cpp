#include "shell/PinStore.h"

#include "FileSizeLimit.h"
#include "VirtualClock.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include <sys/stat.h>

namespace {

using Outcome = PinStore::Attempt::Outcome;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

class PinStoreTest : public ::testing::Test {
protected:
    QString path() const { return dir.path() + "/uzivatel.pin"; }
    PinStore store(PinStore::Strength strength = PinStore::Strength::Fast) const {
        return PinStore(path(), clock, strength);
    }
    // A sound file with PINs for Dvořáková (4711) and Novák (123456).
    QByteArray soundFile() {
        PinStore pins = store();
        EXPECT_TRUE(pins.load());
        EXPECT_TRUE(pins.setPin(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
        EXPECT_TRUE(pins.setPin(QStringLiteral("Novák"), QStringLiteral("123456")));
        return readAll(path());
    }

    QTemporaryDir dir;
    VirtualClock clock;
};

} // namespace

TEST_F(PinStoreTest, SetVerifyRefuseAndReload) {
    PinStore pins = store();
    ASSERT_TRUE(pins.load());
    EXPECT_EQ(pins.fileState(), PinStore::FileState::Missing);
    EXPECT_FALSE(pins.hasPin(QStringLiteral("Dvořáková")));
    EXPECT_TRUE(pins.maySetPin(QStringLiteral("Dvořáková")));
    EXPECT_FALSE(pins.verify(QStringLiteral("Dvořáková"), QStringLiteral("1234")));

    ASSERT_TRUE(pins.setPin(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
    ASSERT_TRUE(pins.setPin(QStringLiteral("Novák"), QStringLiteral("123456")));
    EXPECT_TRUE(pins.verify(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
    EXPECT_FALSE(pins.verify(QStringLiteral("Dvořáková"), QStringLiteral("4712")));
    EXPECT_FALSE(pins.verify(QStringLiteral("Novák"), QStringLiteral("4711")));

    // Only hashes reach the file, and they survive a restart.
    const QByteArray content = readAll(path());
    EXPECT_FALSE(content.contains("4711"));
    EXPECT_TRUE(content.contains("$argon2id$"));
    PinStore reloaded = store();
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.fileState(), PinStore::FileState::Sound);
    EXPECT_TRUE(reloaded.verify(QStringLiteral("Novák"), QStringLiteral("123456")));
    EXPECT_TRUE(reloaded.verify(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
    EXPECT_FALSE(reloaded.maySetPin(QStringLiteral("Novák")));
    EXPECT_TRUE(reloaded.maySetPin(QStringLiteral("Černá")));
}

TEST_F(PinStoreTest, OnlyFourToEightDigits) {
    for (const char* bad : {"", "123", "123456789", "12a4", "12 34"})
        EXPECT_FALSE(PinStore::IsAcceptable(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"0000", "12345678"})
        EXPECT_TRUE(PinStore::IsAcceptable(QString::fromLatin1(good))) << good;
    PinStore pins = store();
    EXPECT_FALSE(pins.setPin(QStringLiteral("A"), QStringLiteral("12")));
    EXPECT_FALSE(pins.hasPin(QStringLiteral("A")));
}

// A file that exists but cannot be read whole opens no account: only a user whose line is whole
// logs in, nobody sets a new PIN, and the file stays as it was for the administrator.
TEST_F(PinStoreTest, DamagedFileOpensNoAccount) {
    const QByteArray sound = soundFile();
    const QList<QByteArray> lines = sound.split('\n');
    ASSERT_GE(lines.size(), 2);
    // The map orders the names: Dvořáková's line comes first.
    const QByteArray first = lines[0] + '\n';
    const QByteArray second = lines[1];
    const QByteArray otherName = second.mid(second.indexOf(' '));
    const struct {
        const char* shape;
        QByteArray content;
        bool dvorakovaReadable;
    } cases[] = {
        {"garbage", QByteArray("\x00\xff\xfe garbage \x01\n\x7f$argon2id$", 25), false},
        {"line cut short", first + second.left(second.size() - 10), true},
        {"line cut inside the name", first + second.left(6), true},
        {"name not Base64", first + "Nov@k!" + otherName + '\n', true},
        {"empty file", QByteArray(), false},
        {"blank lines only", QByteArray("\r\n\n  \n"), false},
        {"one user twice", first + second + '\n' + second + '\n', true},
        {"a whole and a damaged line for one user",
         first + second + '\n' + second.left(second.size() - 10) + '\n', true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        writeAll(path(), c.content);
        PinStore pins = store();
        QString problem;
        EXPECT_FALSE(pins.load(&problem));
        EXPECT_EQ(pins.fileState(), PinStore::FileState::Damaged);
        EXPECT_TRUE(problem.contains(QStringLiteral("Soubor uzivatel.pin je poškozený")))
            << problem.toStdString();

        for (const char* name : {"Novák", "Černá", "Dvořáková"}) {
            EXPECT_FALSE(pins.maySetPin(QString::fromUtf8(name))) << name;
            EXPECT_FALSE(pins.setPin(QString::fromUtf8(name), QStringLiteral("9999"))) << name;
        }
        EXPECT_FALSE(pins.hasPin(QStringLiteral("Novák")));
        EXPECT_EQ(pins.tryPin(QStringLiteral("Novák"), QStringLiteral("123456")).outcome,
                  Outcome::NoPin);
        EXPECT_EQ(pins.hasPin(QStringLiteral("Dvořáková")), c.dvorakovaReadable);
        EXPECT_EQ(pins.tryPin(QStringLiteral("Dvořáková"), QStringLiteral("4711")).outcome,
                  c.dvorakovaReadable ? Outcome::Accepted : Outcome::NoPin);
        EXPECT_EQ(pins.tryPin(QStringLiteral("Dvořáková"), QStringLiteral("0000")).outcome,
                  c.dvorakovaReadable ? Outcome::Wrong : Outcome::NoPin);
        EXPECT_EQ(readAll(path()), c.content); // never rewritten
    }

    // A missing file is a fresh installation.
    ASSERT_TRUE(QFile::remove(path()));
    PinStore fresh = store();
    EXPECT_TRUE(fresh.load());
    EXPECT_TRUE(fresh.maySetPin(QStringLiteral("Novák")));
}

// Five wrong PINs in a row: 30 s before the next try, then 60 s, 120 s ...; the count and the
// wait are in the file, so a restart of the program does not clear them.
TEST_F(PinStoreTest, WrongPinsInARowMakeTheUserWaitAcrossARestart) {
    soundFile();
    const QString user = QStringLiteral("Novák");
    auto pins = std::make_unique<PinStore>(store());
    ASSERT_TRUE(pins->load());
    for (int i = 1; i <= 4; ++i) {
        const auto attempt = pins->tryPin(user, QStringLiteral("0000"));
        EXPECT_EQ(attempt.outcome, Outcome::Wrong) << i;
        EXPECT_EQ(attempt.waitSeconds, 0) << i;
        clock.advance(1);
    }
    auto attempt = pins->tryPin(user, QStringLiteral("0000"));
    EXPECT_EQ(attempt.outcome, Outcome::Wrong);
    EXPECT_EQ(attempt.waitSeconds, 30);
    EXPECT_EQ(PinStore::WaitText(attempt.waitSeconds), QStringLiteral("30 s"));
    // Others are not held up.
    EXPECT_EQ(pins->secondsToWait(QStringLiteral("Dvořáková")), 0);
    EXPECT_EQ(pins->tryPin(QStringLiteral("Dvořáková"), QStringLiteral("4711")).outcome,
              Outcome::Accepted);

    clock.advance(29.5);
    attempt = pins->tryPin(user, QStringLiteral("123456")); // even the right PIN waits
    EXPECT_EQ(attempt.outcome, Outcome::Locked);
    EXPECT_EQ(attempt.waitSeconds, 1);
    clock.advance(0.5);
    attempt = pins->tryPin(user, QStringLiteral("1111"));
    EXPECT_EQ(attempt.outcome, Outcome::Wrong);
    EXPECT_EQ(attempt.waitSeconds, 60);

    // A restart.
    clock.advance(10);
    pins = std::make_unique<PinStore>(store());
    ASSERT_TRUE(pins->load());
    EXPECT_EQ(pins->secondsToWait(user), 50);
    EXPECT_EQ(pins->tryPin(user, QStringLiteral("123456")).outcome, Outcome::Locked);
    clock.advance(50);
    attempt = pins->tryPin(user, QStringLiteral("2222"));
    EXPECT_EQ(attempt.waitSeconds, 120);
    EXPECT_EQ(PinStore::WaitText(attempt.waitSeconds), QStringLiteral("2 min 0 s"));
    clock.advance(120);
    EXPECT_EQ(pins->tryPin(user, QStringLiteral("123456")).outcome, Outcome::Accepted);
    EXPECT_EQ(pins->secondsToWait(user), 0);

    // The count starts again from nothing after a right PIN, and the file says so.
    pins = std::make_unique<PinStore>(store());
    ASSERT_TRUE(pins->load());
    EXPECT_EQ(pins->tryPin(user, QStringLiteral("0000")).waitSeconds, 0);
    for (const QByteArray& line : readAll(path()).split('\n'))
        EXPECT_LE(line.count(' '), line.contains(" 1 ") ? 3 : 1) << line.constData();

    // The waits grow no further than an hour.
    EXPECT_EQ(PinStore::WaitSeconds(4), 0);
    EXPECT_EQ(PinStore::WaitSeconds(5), 30);
    EXPECT_EQ(PinStore::WaitSeconds(11), 1920);
    EXPECT_EQ(PinStore::WaitSeconds(12), 3600);
    EXPECT_EQ(PinStore::WaitSeconds(1000), 3600);
}

TEST_F(PinStoreTest, AClockSetBackDoesNotLengthenTheWait) {
    soundFile();
    PinStore pins = store();
    ASSERT_TRUE(pins.load());
    for (int i = 0; i < 5; ++i)
        pins.tryPin(QStringLiteral("Novák"), QStringLiteral("0000"));
    // The file says: wait until a day from now (as after the clock was set back a day).
    QByteArray content = readAll(path());
    const qint64 until = clock.now().toMSecsSinceEpoch() + 30'000;
    content.replace(QByteArray::number(until), QByteArray::number(until + 86'400'000));
    writeAll(path(), content);
    PinStore reloaded = store();
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.secondsToWait(QStringLiteral("Novák")), 30);
}

// A stored hash whose costs would stall the screen (t = 60 froze it for seconds, a memory cost of
// gigabytes could exhaust the machine) is refused at once, not computed.
TEST_F(PinStoreTest, HostileCostHashIsRefusedWithoutComputingIt) {
    const QByteArray sound = soundFile();
    ASSERT_TRUE(sound.contains("m=8,t=1,p=1"));
    for (const char* costs : {"m=8,t=60,p=1", "m=4194304,t=1,p=1", "m=8,t=4294967295,p=1",
                              "m=8,t=1,p=4", "m=8,t=0,p=1", "m=4,t=1,p=1"}) {
        SCOPED_TRACE(costs);
        QByteArray hostile = sound;
        hostile.replace("m=8,t=1,p=1", costs);
        writeAll(path(), hostile);
        PinStore pins = store();
        EXPECT_FALSE(pins.load());
        EXPECT_FALSE(pins.hasPin(QStringLiteral("Novák")));
        EXPECT_FALSE(pins.maySetPin(QStringLiteral("Novák")));
        EXPECT_EQ(pins.tryPin(QStringLiteral("Novák"), QStringLiteral("123456")).outcome,
                  Outcome::NoPin);
    }
    const QByteArray saltAndHash =
        "$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g";
    const auto costs = PinStore::HashCosts("$argon2id$v=19$m=65536,t=2,p=1" + saltAndHash);
    ASSERT_TRUE(costs);
    EXPECT_EQ(costs->opsLimit, 2u);
    EXPECT_EQ(costs->memoryKiB, 65536u);
    EXPECT_FALSE(PinStore::HashCosts("$argon2i$v=19$m=8,t=1,p=1" + saltAndHash));
    EXPECT_FALSE(PinStore::HashCosts("$argon2id$v=19$m=8,t=1,p=1" + saltAndHash.chopped(1)));
    // Today's cost is the most a stored hash may ask for.
    EXPECT_TRUE(PinStore::CostsAccepted(2, 65536));
    EXPECT_TRUE(PinStore::CostsAccepted(4, 32768));
    EXPECT_FALSE(PinStore::CostsAccepted(4, 65536));
    EXPECT_FALSE(PinStore::CostsAccepted(1, 131072));
    EXPECT_FALSE(PinStore::CostsAccepted(5, 8));
}

// A hash made with lower costs than today's is made anew at the next right PIN, and only then.
TEST_F(PinStoreTest, WeakHashIsHashedAnewAtTheNextLogin) {
    soundFile(); // the test costs: t = 1, 8 KiB
    PinStore pins = store(PinStore::Strength::Interactive);
    ASSERT_TRUE(pins.load());
    EXPECT_EQ(pins.tryPin(QStringLiteral("Novák"), QStringLiteral("000000")).outcome,
              Outcome::Wrong);
    EXPECT_EQ(readAll(path()).count("m=8,t=1,p=1"), 2);
    EXPECT_EQ(pins.tryPin(QStringLiteral("Novák"), QStringLiteral("123456")).outcome,
              Outcome::Accepted);
    const QByteArray content = readAll(path());
    EXPECT_EQ(content.count("m=8,t=1,p=1"), 1); // Dvořáková's is still the old one
    EXPECT_EQ(content.count("m=65536,t=2,p=1"), 1);
    PinStore reloaded = store();
    ASSERT_TRUE(reloaded.load());
    EXPECT_TRUE(reloaded.verify(QStringLiteral("Novák"), QStringLiteral("123456")));
}

// The hashes are readable by the owner only, from the moment the file has its name.
TEST_F(PinStoreTest, FileIsOwnerOnly) {
    soundFile();
    // Even when the old file was readable by all and nothing masks the new one's permissions.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const mode_t old = ::umask(0);
    PinStore pins = store();
    EXPECT_TRUE(pins.load());
    EXPECT_TRUE(pins.setPin(QStringLiteral("Černá"), QStringLiteral("2468")));
    ::umask(old);
    struct stat status {};
    ASSERT_EQ(::stat(path().toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(PinStoreTest, AFullDiskKeepsTheOldFileAndTheOldPins) {
    PinStore pins = store();
    ASSERT_TRUE(pins.setPin(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
    const QByteArray before = readAll(path());

    QString error;
    {
        FileSizeLimit full(before.size() + 10); // one more line does not fit
        EXPECT_FALSE(pins.setPin(QStringLiteral("Novák"), QStringLiteral("1234"), &error));
    }
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path()))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Původní obsah souboru zůstal beze změny")));
    EXPECT_EQ(readAll(path()), before);
    EXPECT_FALSE(pins.hasPin(QStringLiteral("Novák")));
    EXPECT_TRUE(pins.verify(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"uzivatel.pin"});
}

// A file that cannot be written (here: no file may grow, as on a full disk) takes no wrong-PIN
// count: the login is locked with the reason, before any PIN is checked, so neither five wrong
// PINs nor a restart let anyone guess on; once the file can be written, the right PIN is taken.
TEST_F(PinStoreTest, ALoginStaysLockedWhileTheWrongPinCountCannotBeStored) {
    const QByteArray sound = soundFile();
    const QString user = QStringLiteral("Novák");
    {
        FileSizeLimit full(0);
        for (int start = 0; start < 2; ++start) { // the second one after a restart
            PinStore pins = store();
            ASSERT_TRUE(pins.load());
            for (const char* pin : {"0000", "1111", "2222", "3333", "4444", "5555", "123456"}) {
                SCOPED_TRACE(pin);
                const auto attempt = pins.tryPin(user, QString::fromLatin1(pin));
                EXPECT_EQ(attempt.outcome, Outcome::Unsaved);
                EXPECT_EQ(attempt.reason, QStringLiteral("soubor je příliš velký"));
            }
        }
    }
    EXPECT_EQ(readAll(path()), sound);
    EXPECT_EQ(PinStore::UnsavedText(user, QStringLiteral("disk je jen pro čtení")),
              QStringLiteral("Počet nesprávných PINů nelze uložit do souboru uzivatel.pin (disk "
                             "je jen pro čtení).\r\nPřihlášení uživatele Novák je zablokováno, "
                             "dokud soubor nepůjde zapsat. Obraťte se na správce."));

    PinStore pins = store();
    ASSERT_TRUE(pins.load());
    EXPECT_EQ(pins.tryPin(user, QStringLiteral("0000")).outcome, Outcome::Wrong);
    EXPECT_EQ(pins.tryPin(user, QStringLiteral("123456")).outcome, Outcome::Accepted);

    // A damaged file is never written: one wrong PIN locks the user for the run.
    writeAll(path(), sound + "damaged line\n");
    PinStore damaged = store();
    EXPECT_FALSE(damaged.load());
    EXPECT_EQ(damaged.tryPin(user, QStringLiteral("0000")).outcome, Outcome::Wrong);
    const auto locked = damaged.tryPin(user, QStringLiteral("123456"));
    EXPECT_EQ(locked.outcome, Outcome::Unsaved);
    EXPECT_EQ(locked.reason, QStringLiteral("soubor uzivatel.pin je poškozený"));
    EXPECT_EQ(damaged.tryPin(QStringLiteral("Dvořáková"), QStringLiteral("4711")).outcome,
              Outcome::Accepted);
}

// A PIN file readable by others is made owner-only as the program starts, and this is said once.
TEST_F(PinStoreTest, AFileOpenToOthersIsMadeOwnerOnlyAtStartUp) {
    soundFile();
    for (const mode_t mode : {0644u, 0666u, 0604u, 0640u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path().toLocal8Bit().constData(), mode), 0);
        PinStore pins = store();
        ASSERT_TRUE(pins.load());
        EXPECT_EQ(
            pins.permissionNote(),
            QStringLiteral("Soubor uzivatel.pin mohli číst i jiní uživatelé; nyní jen vlastník."));
        struct stat status {};
        ASSERT_EQ(::stat(path().toLocal8Bit().constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_TRUE(pins.verify(QStringLiteral("Novák"), QStringLiteral("123456")));
        PinStore again = store();
        ASSERT_TRUE(again.load());
        EXPECT_TRUE(again.permissionNote().isEmpty());
    }
}

// A FIFO (or a folder) in place of the PIN file is refused at once: start-up never waits on it.
TEST_F(PinStoreTest, AFifoOrAFolderAsThePinFileIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(path().toLocal8Bit().constData(), 0600), 0);
    PinStore pins = store();
    QString problem;
    EXPECT_FALSE(pins.load(&problem));
    EXPECT_EQ(pins.fileState(), PinStore::FileState::Damaged);
    EXPECT_TRUE(problem.contains(QStringLiteral("(není to obyčejný soubor)")))
        << problem.toStdString();
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("uzivatel.pin")));
    EXPECT_FALSE(pins.load(&problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("(není to obyčejný soubor)")))
        << problem.toStdString();
}

// The same with a real read-only PIN file, each try a program start of its own: a file that
// another account made read-only, and a file on a read-only mount. Five wrong PINs and a restart
// never make the right PIN pass while the count cannot be stored.
TEST(PinStoreReadOnly, WrongPinsAndARestartLeaveTheLoginLockedUntilTheFileCanBeWritten) {
    const struct {
        const char* what;
        const char* script;
        const char* reason;
    } cases[] = {
        {"read-only file of another account", R"sh(
            command -v setpriv > /dev/null || exit 77
            [ "$(id -u)" = 0 ] || exit 77
            chown 65534:65534 "$1" || exit 77
            as() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
            as "$2" set-pin "$1" > /dev/null || exit 77
            chmod 444 "$1/uzivatel.pin"
            for pin in 0000 1111 2222 3333 4444 4711; do as "$2" try-pin "$1" $pin; done
            chmod 644 "$1/uzivatel.pin"
            as "$2" try-pin "$1" 4711
        )sh",
         "chybí oprávnění: soubor je jen pro čtení"},
        {"read-only mount", R"sh(
            command -v unshare > /dev/null || exit 77
            exec unshare -rm sh -c '
                "$2" set-pin "$1" > /dev/null || exit 77
                mount --bind "$1/uzivatel.pin" "$1/uzivatel.pin" 2>/dev/null || exit 77
                mount -o remount,bind,ro "$1/uzivatel.pin" 2>/dev/null || exit 77
                for pin in 0000 1111 2222 3333 4444 4711; do "$2" try-pin "$1" $pin; done
                umount "$1/uzivatel.pin"
                "$2" try-pin "$1" 4711
            ' sh "$1" "$2"
        )sh",
         "unsaved: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QProcess process;
        process.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QString::fromUtf8(c.script), QStringLiteral("sh"),
                       dir.path(), QStringLiteral(TAVORIN_DB_HELPER)});
        ASSERT_TRUE(process.waitForFinished(60000));
        if (process.exitCode() == 77) {
            std::cout << "[ SKIPPED  ] " << c.what << ": cannot be set up here\n";
            continue;
        }
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 7)
            << lines.join(u'|').toStdString() << process.readAllStandardError().toStdString();
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral("unsaved: ")) &&
                        lines[i].contains(QString::fromUtf8(c.reason)))
                << i << ": " << lines[i].toStdString();
        EXPECT_EQ(lines[6], QStringLiteral("accepted"));
    }
}

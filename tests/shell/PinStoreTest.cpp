#include "shell/PinStore.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PinStore, SetVerifyRefuseAndReload) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/uzivatel.pin";
    PinStore pins(path, PinStore::Strength::Fast);
    ASSERT_TRUE(pins.load());
    EXPECT_FALSE(pins.hasPin(QStringLiteral("Dvořáková")));
    EXPECT_FALSE(pins.verify(QStringLiteral("Dvořáková"), QStringLiteral("1234")));

    ASSERT_TRUE(pins.setPin(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
    ASSERT_TRUE(pins.setPin(QStringLiteral("Novák"), QStringLiteral("123456")));
    EXPECT_TRUE(pins.verify(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
    EXPECT_FALSE(pins.verify(QStringLiteral("Dvořáková"), QStringLiteral("4712")));
    EXPECT_FALSE(pins.verify(QStringLiteral("Novák"), QStringLiteral("4711")));

    // Only hashes reach the file, and they survive a restart.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains("4711"));
    EXPECT_TRUE(content.contains("$argon2id$"));
    PinStore reloaded(path, PinStore::Strength::Fast);
    ASSERT_TRUE(reloaded.load());
    EXPECT_TRUE(reloaded.verify(QStringLiteral("Novák"), QStringLiteral("123456")));
    EXPECT_TRUE(reloaded.verify(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
}

TEST(PinStore, OnlyFourToEightDigits) {
    for (const char* bad : {"", "123", "123456789", "12a4", "12 34"})
        EXPECT_FALSE(PinStore::IsAcceptable(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"0000", "12345678"})
        EXPECT_TRUE(PinStore::IsAcceptable(QString::fromLatin1(good))) << good;
    QTemporaryDir dir;
    PinStore pins(dir.path() + "/uzivatel.pin", PinStore::Strength::Fast);
    EXPECT_FALSE(pins.setPin(QStringLiteral("A"), QStringLiteral("12")));
    EXPECT_FALSE(pins.hasPin(QStringLiteral("A")));
}

TEST(PinStore, AFullDiskKeepsTheOldFileAndTheOldPins) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/uzivatel.pin";
    PinStore pins(path, PinStore::Strength::Fast);
    ASSERT_TRUE(pins.setPin(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QString error;
    {
        FileSizeLimit full(before.size() + 10); // one more line does not fit
        EXPECT_FALSE(pins.setPin(QStringLiteral("Novák"), QStringLiteral("1234"), &error));
    }
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Původní obsah souboru zůstal beze změny")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_FALSE(pins.hasPin(QStringLiteral("Novák")));
    EXPECT_TRUE(pins.verify(QStringLiteral("Dvořáková"), QStringLiteral("4711")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"uzivatel.pin"});
}

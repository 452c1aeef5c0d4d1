/*
 * Table-driven checks of RealSerialPort's two static text parsers. ParseLineSettings turns
 * "baud,parity,bits,stop" into Qt serial settings, or returns an empty optional. ParsePortMap
 * turns "number=device" lines into a map from MCA number to device path, laid over built-in
 * defaults.
 */
#include "instrument/RealSerialPort.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(RealSerialPort, LineSettingsText) {
    using S = QSerialPort;
    // The columns after ok are compared only when parsing succeeds, so the rows that must fail
    // carry placeholder values.
    const struct {
        const char* text;
        bool ok;
        qint32 baud;
        S::Parity parity;
        S::DataBits bits;
        S::StopBits stop;
    } cases[] = {
        {"115200,n,8,1", true, 115200, S::NoParity, S::Data8, S::OneStop},
        {"9600,E,7,2", true, 9600, S::EvenParity, S::Data7, S::TwoStop},
        {" 19200 , o , 5 , 1.5 ", true, 19200, S::OddParity, S::Data5, S::OneAndHalfStop},
        {"4800,m,6,1", true, 4800, S::MarkParity, S::Data6, S::OneStop},
        {"", false, 0, S::NoParity, S::Data8, S::OneStop},
        {"115200,n,8", false, 0, S::NoParity, S::Data8, S::OneStop},
        {"115200,x,8,1", false, 0, S::NoParity, S::Data8, S::OneStop},
        {"115200,n,9,1", false, 0, S::NoParity, S::Data8, S::OneStop},
        {"fast,n,8,1", false, 0, S::NoParity, S::Data8, S::OneStop},
        {"115200,n,8,3", false, 0, S::NoParity, S::Data8, S::OneStop},
    };
    for (const auto& c : cases) {
        const auto s = RealSerialPort::ParseLineSettings(QString::fromLatin1(c.text));
        // ASSERT ends the whole test at the first row whose success differs, and the streamed text
        // names that row.
        ASSERT_EQ(s.has_value(), c.ok) << c.text;
        if (!s)
            continue;
        EXPECT_EQ(s->baudRate, c.baud) << c.text;
        EXPECT_EQ(s->parity, c.parity) << c.text;
        EXPECT_EQ(s->dataBits, c.bits) << c.text;
        EXPECT_EQ(s->stopBits, c.stop) << c.text;
    }
}

TEST(RealSerialPort, PortMapOverridesTheDefaults) {
    const QMap<int, QString> defaults = RealSerialPort::ParsePortMap({});
    EXPECT_EQ(defaults.value(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(defaults.value(2), QStringLiteral("/dev/ttyS1"));
    EXPECT_TRUE(defaults.value(3).isEmpty());

    // The list mixes a ';' comment, a padded entry, a blank line, a non-numeric key, an empty path
    // and a line without '='. Only entries 1 and 3 are taken, so 2 keeps its default /dev/ttyS1.
    const QMap<int, QString> map = RealSerialPort::ParsePortMap(
        {QStringLiteral("; MCA 1 on the USB adapter"), QStringLiteral(" 1 = /dev/ttyUSB0 "),
         QStringLiteral(""), QStringLiteral("3=/dev/pts/7"), QStringLiteral("x=/dev/null"),
         QStringLiteral("2="), QStringLiteral("garbage")});
    EXPECT_EQ(map.value(1), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(map.value(2), QStringLiteral("/dev/ttyS1"));
    EXPECT_EQ(map.value(3), QStringLiteral("/dev/pts/7"));
}

#pragma once

#include "instrument/SerialPort.h"

#include <QMap>
#include <QSerialPort>

#include <optional>

// The serial port of the instrument build: QSerialPort, with port number n mapped to a device.
// By default port 1 is /dev/ttyS0 and port 2 /dev/ttyS1; the optional file PORTY.CFG in the
// program folder overrides that (a USB adapter, a pseudo-terminal of the simulator):
//
//     ; comment
//     1=/dev/ttyUSB0
//     2=/dev/pts/7
//
// The file is read at every open, so a change takes effect with the next connection.
class RealSerialPort final : public SerialPort {
public:
    static inline const QString PortMapFileName = QStringLiteral("PORTY.CFG");

    struct LineSettings {
        qint32 baudRate = 115200;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    };

    explicit RealSerialPort(QString programFolder);
    ~RealSerialPort() override;

    bool open(int portNumber, const QString& settingsText) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    qint64 bytesWaiting() override;
    QByteArray readAll() override;
    QString errorString() const override;

    // "115200,n,8,1": speed, parity letter (n, e, o, m, s), data bits (5-8), stop bits (1, 1.5, 2).
    static std::optional<LineSettings> ParseLineSettings(const QString& text);
    // Port number -> device, from the lines of a port map (defaults for ports 1 and 2).
    static QMap<int, QString> ParsePortMap(const QStringList& lines);
    static QString DevicePath(int portNumber, const QString& programFolder);

    static SerialPortFactory Factory(const QString& programFolder);

private:
    void onError(QSerialPort::SerialPortError error);
    void closeAfterFailure();
    QString describe(QSerialPort::SerialPortError error) const;

    QString programFolder_;
    QSerialPort port_;
    int portNumber_ = 0;
    QString device_;
    QString error_;
    bool failed_ = false;
};

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// The serial line to one MCA, opened by port number and line settings ("115200,n,8,1").
// The real port wraps QSerialPort; tests use an in-memory port. A port that breaks while open
// (adapter pulled, far end gone) closes itself and keeps the reason in errorString().
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual bool open(int portNumber, const QString& settingsText) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    virtual qint64 bytesWaiting() = 0;
    virtual QByteArray readAll() = 0;
    virtual QString errorString() const = 0;
};

using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;

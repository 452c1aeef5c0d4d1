/*
 * Implements SerialPort over a QSerialPort. A port number maps to a device path through an
 * optional map file in the program folder, and a "baud,parity,bits,stop" text sets the line.
 * Failures are kept as text in error_ for errorString. A read, write or resource error marks the
 * port failed, so isOpen turns false at once, and the QSerialPort is closed later by a queued
 * call. The next open clears the flag.
 */
#include "instrument/RealSerialPort.h"

#include "core/SystemReason.h"
#include "core/TextFile.h"

#include <QFileInfo>
#include <QMetaObject>

// Known error codes get fixed texts; any other code falls back to CzechReason applied to Qt's own
// error string.
QString RealSerialPort::describe(QSerialPort::SerialPortError error) const {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("zařízení nenalezeno");
    case QSerialPort::PermissionError:
        return QStringLiteral("přístup odepřen nebo port používá jiný program");
    case QSerialPort::OpenError:
        return QStringLiteral("port je již otevřen");
    case QSerialPort::WriteError:
        return QStringLiteral("chyba zápisu");
    case QSerialPort::ReadError:
        return QStringLiteral("chyba čtení, spojení přerušeno");
    case QSerialPort::ResourceError:
        return QStringLiteral("zařízení odpojeno");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("nepodporované nastavení linky");
    default:
        return CzechReason(port_.errorString());
    }
}

RealSerialPort::RealSerialPort(QString programFolder) : programFolder_(std::move(programFolder)) {
    // The connection's context is port_, so the handler goes away together with the port.
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError error) { onError(error); });
}

RealSerialPort::~RealSerialPort() {
    port_.close();
}

SerialPortFactory RealSerialPort::Factory(const QString& programFolder) {
    // Each port the factory creates gets its own copy of the folder path.
    return [programFolder] { return std::make_unique<RealSerialPort>(programFolder); };
}

// Needs exactly four comma-separated parts; for example "115200,n,8,1" gives 115200 baud, no
// parity, 8 data bits and one stop bit. Any invalid part yields nullopt.
std::optional<RealSerialPort::LineSettings> RealSerialPort::ParseLineSettings(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baudRate <= 0)
        return std::nullopt;
    const QString parity = parts[1].trimmed().toLower();
    if (parity == u"n")
        s.parity = QSerialPort::NoParity;
    else if (parity == u"e")
        s.parity = QSerialPort::EvenParity;
    else if (parity == u"o")
        s.parity = QSerialPort::OddParity;
    else if (parity == u"m")
        s.parity = QSerialPort::MarkParity;
    else if (parity == u"s")
        s.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;
    const int bits = parts[2].trimmed().toInt(&ok);
    // Only 5 to 8 data bits map onto QSerialPort::DataBits.
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    s.dataBits = QSerialPort::DataBits(bits);
    const QString stop = parts[3].trimmed();
    if (stop == u"1")
        s.stopBits = QSerialPort::OneStop;
    else if (stop == u"1.5" || stop == u"1,5")
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == u"2")
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

QMap<int, QString> RealSerialPort::ParsePortMap(const QStringList& lines) {
    // Ports 1 and 2 have defaults. File lines of the form "number=device" override or add entries,
    // so "3 = /dev/ttyUSB0" adds port 3. Blank lines, ";" comment lines and malformed lines are
    // skipped.
    QMap<int, QString> map{{1, QStringLiteral("/dev/ttyS0")}, {2, QStringLiteral("/dev/ttyS1")}};
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // A value of -1 means no "="; 0 means nothing stands before it.
        if (eq <= 0)
            continue;
        bool ok = false;
        const int number = line.left(eq).trimmed().toInt(&ok);
        const QString device = line.mid(eq + 1).trimmed();
        if (ok && number > 0 && !device.isEmpty())
            map[number] = device;
    }
    return map;
}

QString RealSerialPort::DevicePath(int portNumber, const QString& programFolder) {
    QStringList lines;
    const QString mapFile = programFolder + u'/' + PortMapFileName;
    if (QFileInfo::exists(mapFile)) {
        const TextFile::ReadResult read = TextFile::ReadLines(mapFile);
        if (read.ok)
            lines = read.lines;
    }
    // An unmapped number yields an empty path, which open reports as a port that is not set.
    return ParsePortMap(lines).value(portNumber);
}

bool RealSerialPort::open(int portNumber, const QString& settingsText) {
    // Closing and clearing failed_ and error_ first means every open starts fresh, including after
    // a failure.
    close();
    failed_ = false;
    error_.clear();
    portNumber_ = portNumber;
    device_ = DevicePath(portNumber, programFolder_);
    if (device_.isEmpty()) {
        error_ = QStringLiteral("Port %1 není nastaven.").arg(portNumber);
        return false;
    }
    const std::optional<LineSettings> settings = ParseLineSettings(settingsText);
    if (!settings) {
        error_ = QStringLiteral("Neplatné nastavení portu \"%1\".").arg(settingsText);
        return false;
    }
    port_.setPortName(device_);
    port_.setBaudRate(settings->baudRate);
    port_.setParity(settings->parity);
    port_.setDataBits(settings->dataBits);
    port_.setStopBits(settings->stopBits);
    // No flow control is set; the line runs on baud rate, parity, data bits and stop bits alone.
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        error_ = QStringLiteral("Port %1 (%2): %3")
                     .arg(portNumber)
                     .arg(device_, describe(port_.error()));
        return false;
    }
    return true;
}

void RealSerialPort::close() {
    if (port_.isOpen())
        port_.close();
}

bool RealSerialPort::isOpen() const {
    // Becomes false as soon as a failure is flagged, even while the queued close has not yet run.
    return port_.isOpen() && !failed_;
}

bool RealSerialPort::write(const QByteArray& bytes) {
    if (!isOpen()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("Port není otevřen.");
        return false;
    }
    // A partial write counts as a failure; a complete one is flushed so the frame is pushed out at
    // once.
    if (port_.write(bytes) != bytes.size()) {
        error_ = QStringLiteral("Port %1 (%2): %3")
                     .arg(portNumber_)
                     .arg(device_, describe(port_.error()));
        return false;
    }
    port_.flush();
    return true;
}

qint64 RealSerialPort::bytesWaiting() {
    // Reads report nothing while the port is closed or failed.
    return isOpen() ? port_.bytesAvailable() : 0;
}

QByteArray RealSerialPort::readAll() {
    return isOpen() ? port_.readAll() : QByteArray();
}

QString RealSerialPort::errorString() const {
    return error_;
}

void RealSerialPort::onError(QSerialPort::SerialPortError error) {
    // Only the first qualifying error of an open session is recorded; the repeats are ignored
    // until open clears failed_.
    if (failed_)
        return;
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
        error != QSerialPort::WriteError)
        return;
    // When the far end goes away, QSerialPort reports ReadError over and over; the port is
    // closed at once (outside Qt's own notifier call) and the next command reopens it.
    failed_ = true;
    error_ = QStringLiteral("Port %1 (%2): %3").arg(portNumber_).arg(device_, describe(error));
    QMetaObject::invokeMethod(
        &port_, [this] { closeAfterFailure(); }, Qt::QueuedConnection);
}

void RealSerialPort::closeAfterFailure() {
    // Checked again when the queued call runs. If open has meanwhile reset failed_, the freshly
    // opened port is left alone.
    if (failed_ && port_.isOpen())
        port_.close();
}

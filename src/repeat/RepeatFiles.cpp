#include "repeat/RepeatFiles.h"

#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "core/NumberText.h"
#include "core/TextFile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

#include <unistd.h>

namespace RepeatFiles {

namespace {

QString Number(const QString& text) {
    return u' ' + text + u' ';
}

// The leading number of a line taken to the nearest whole number; false when it does not fit.
bool WholeNumber(const QString& line, int32_t low, int32_t high, int32_t& out) {
    const double value = std::nearbyint(NumberText::LeadingNumber(line));
    if (!std::isfinite(value) || value < low || value > high)
        return false;
    out = NumberText::RoundHalfEven(value);
    return true;
}

} // namespace

QStringList ConfigLines(const RepeatSettings& s) {
    return {QStringLiteral("[Cas mereni]"),
            Number(QString::number(s.RepeatCountTime)),
            QStringLiteral("[Cas cekani]"),
            Number(QString::number(s.RepeatWait[0])),
            Number(QString::number(s.RepeatWait[1])),
            Number(QString::number(s.RepeatWait[2])),
            QStringLiteral("[Nuklid]"),
            Number(QString::number(s.RepeatNuclide)),
            QStringLiteral("[STOP cetnost]"),
            Number(NumberText::PlainDecimal(s.RepeatStopRate))};
}

bool ReadConfig(const QString& path, RepeatSettings& s) {
    const TextFile::ReadResult file = TextFile::ReadLines(path);
    if (!file.ok)
        return false;
    const QStringList& lines = file.lines;
    auto line = [&lines](int n) { return n <= lines.size() ? lines[n - 1] : QString(); };
    constexpr int32_t Low = std::numeric_limits<int16_t>::min();
    constexpr int32_t High = std::numeric_limits<int16_t>::max();
    int32_t value = 0;
    if (lines.size() < 2 || !WholeNumber(line(2), Low, High, value))
        return false;
    s.RepeatCountTime = value;
    for (int part = 0; part < 3; ++part) {
        if (lines.size() < 4 + part || !WholeNumber(line(4 + part), Low, High, value))
            return false;
        s.RepeatWait[size_t(part)] = value;
    }
    if (lines.size() < 8 || !WholeNumber(line(8), Low, High, value))
        return false;
    s.RepeatNuclide = int16_t(value);
    if (lines.size() < 10)
        return false;
    s.RepeatStopRate = NumberText::DecimalTextToNumber(line(10));
    return true;
}

bool WriteConfig(const QString& path, const RepeatSettings& settings, QString* error) {
    return WriteWhole(path, TableContent(ConfigLines(settings)), error);
}

QByteArray TableContent(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += TextFile::Encode(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool WriteWhole(const QString& path, const QByteArray& content, QString* error) {
    return AtomicFile::Write(path, content, error);
}

bool AppendLine(const QString& path, const QString& line, QString* error) {
    QFile file(path);
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    const QByteArray bytes = TextFile::Encode(line) + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        if (error)
            *error = file.errorString();
        file.resize(before); // no cut line for the next one to run into
        return false;
    }
    file.close();
    if (!existed)
        TextFile::SyncFolder(QFileInfo(path).absolutePath());
    return true;
}

} // namespace RepeatFiles

#include "core/Dialogs.h"
#include "core/Services.h"

void ReadRepeatConfig(Services& services) {
    if (!RepeatFiles::ReadConfig(services.path(RepeatFiles::ConfigFileName), services.state.repeat))
        services.dialogs.MessageBox(MessageIcon::Error, RepeatFiles::ConfigFailure);
}

bool WriteRepeatConfig(Services& services) {
    if (RepeatFiles::WriteConfig(services.path(RepeatFiles::ConfigFileName), services.state.repeat))
        return true;
    services.dialogs.MessageBox(MessageIcon::Error, RepeatFiles::ConfigFailure);
    return false;
}

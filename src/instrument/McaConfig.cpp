/*
 * Converts McaSettings to and from the 41 lines of MCA.CFG, and reads or rewrites that file
 * through TextFile. Lines writes each section header followed by its value. ParseLines reads the
 * same layout strictly by position. It skips header lines without checking their text and clamps
 * each value into the ranges from the header. ReadMcaConfig falls back to writing the file from
 * memory when reading or parsing fails. WriteMcaConfig reports a failed write in a message box.
 */
#include "instrument/McaConfig.h"

#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "core/TextFile.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace McaConfig {

namespace {

QString numberLine(const QString& text, bool negative) {
    // A non-negative number gets a leading blank where a minus sign would stand, and every number
    // gets one trailing blank. For example, 5 becomes " 5 " and -3 becomes "-3 ".
    return (negative ? QString() : QStringLiteral(" ")) + text + u' ';
}
QString integerLine(qint64 value) {
    return numberLine(QString::number(value), value < 0);
}
QString decimalLine(float value, const QLocale& locale) {
    return numberLine(NumberText::PlainDecimal(value, locale), value < 0);
}

template <typename Int>
Int integerValue(const QString& line, Range range = {double(std::numeric_limits<Int>::min()),
                                                     double(std::numeric_limits<Int>::max())}) {
    // The text is rounded half to even before clamping. For example, "1023.5" rounds to 1024,
    // which ThresholdRange holds at 1023. With no range given, the limits are those of the target
    // type.
    const int rounded = NumberText::RoundHalfEven(NumberText::DecimalTextToDouble(line));
    return Int(std::clamp<int>(rounded, int(range.low), int(range.high)));
}
float decimalValue(const QString& line, Range range) {
    // The parsed value is clamped to the range. For example, a gain of "0,3" is read as 0.5.
    return float(std::clamp(double(NumberText::DecimalTextToNumber(line)), range.low, range.high));
}

} // namespace

QStringList Lines(const McaSettings& mca, const QLocale& locale) {
    QStringList lines;
    // Count check: 3 port lines, 4 peak lines and 4 × 2 time and FWHM lines make 15. Two MCAs of
    // 12 lines each add 24, and the MCA choice adds 2, giving 41.
    lines.reserve(LineCount);
    lines << QStringLiteral("[RS-232]") << integerLine(mca.CommPortNumber) << mca.CommSettings;
    lines << QStringLiteral("[Pik kalibrace]") << integerLine(mca.PeakCentre)
          << integerLine(mca.PeakLeft) << integerLine(mca.PeakRight);
    lines << QStringLiteral("[Cas mereni]") << integerLine(mca.CountTime);
    lines << QStringLiteral("[Cas mereni vzorku]") << integerLine(mca.SampleTime);
    lines << QStringLiteral("[Cas mereni pozadi]") << integerLine(mca.BackgroundTime);
    lines << QStringLiteral("[FWHM]") << integerLine(mca.Fwhm);
    for (size_t n = 1; n <= 2; ++n) {
        const QString k = QString::number(n);
        lines << QStringLiteral("[VN") + k + u']' << decimalLine(mca.HighVoltage[n], locale);
        lines << QStringLiteral("[Zesileni") + k + u']' << decimalLine(mca.Gain[n], locale);
        lines << QStringLiteral("[MIN proud") + k + u']' << decimalLine(mca.MinCurrent[n], locale);
        lines << QStringLiteral("[LLD prah") + k + u']' << integerLine(mca.LldThreshold[n]);
        lines << QStringLiteral("[ULD prah") + k + u']' << integerLine(mca.UldThreshold[n]);
        lines << QStringLiteral("[R50") + k + u']' << integerLine(mca.InputR50[n]);
    }
    lines << QStringLiteral("[MCA 1/2]") << integerLine(mca.ActiveMca);
    return lines;
}

bool ParseLines(const QStringList& lines, McaSettings& mca) {
    qsizetype next = 0;
    // The next line, or nothing when the file has ended.
    auto take = [&]() -> const QString* { return next < lines.size() ? &lines[next++] : nullptr; };
    auto skipHeader = [&] { return take() != nullptr; };
    auto readInt16 = [&](int16_t& target, std::optional<Range> range = std::nullopt) {
        const QString* line = take();
        if (line)
            target = range ? integerValue<int16_t>(*line, *range) : integerValue<int16_t>(*line);
        return line != nullptr;
    };
    auto readInt32 = [&](int32_t& target) {
        const QString* line = take();
        if (line)
            target = integerValue<int32_t>(*line);
        return line != nullptr;
    };
    auto readDecimal = [&](float& target, Range range) {
        const QString* line = take();
        if (line)
            target = decimalValue(*line, range);
        return line != nullptr;
    };

    // The port number is only held at 0 or above. The line after it, the settings string, is taken
    // verbatim.
    if (!skipHeader() || !readInt16(mca.CommPortNumber))
        return false;
    mca.CommPortNumber = std::max<int16_t>(mca.CommPortNumber, 0);
    const QString* settings = take();
    if (!settings)
        return false;
    mca.CommSettings = *settings;
    if (!skipHeader() || !readInt16(mca.PeakCentre) || !readInt16(mca.PeakLeft) ||
        !readInt16(mca.PeakRight))
        return false;
    if (!skipHeader() || !readInt32(mca.CountTime) || !skipHeader() || !readInt32(mca.SampleTime) ||
        !skipHeader() || !readInt32(mca.BackgroundTime) || !skipHeader() || !readInt16(mca.Fwhm))
        return false;
    for (size_t n = 1; n <= 2; ++n) {
        if (!skipHeader() || !readDecimal(mca.HighVoltage[n], HighVoltageRange) || !skipHeader() ||
            !readDecimal(mca.Gain[n], GainRange) || !skipHeader() ||
            !readDecimal(mca.MinCurrent[n], MinCurrentRange) || !skipHeader() ||
            !readInt16(mca.LldThreshold[n], ThresholdRange) || !skipHeader() ||
            !readInt16(mca.UldThreshold[n], ThresholdRange) || !skipHeader() ||
            !readInt16(mca.InputR50[n], InputR50Range))
            return false;
    }
    if (!skipHeader() || !readInt16(mca.ActiveMca))
        return false;
    // The per-MCA settings are indexed by it: anything but 1 or 2 selects MCA 1.
    if (mca.ActiveMca != 1 && mca.ActiveMca != 2)
        mca.ActiveMca = 1;
    return true;
}

} // namespace McaConfig

namespace {

const QString FailureText =
    QStringLiteral("Nastala chyba při čtení souboru MCA.CFG.\r\nMCA je nutné nakonfirovat !");

bool writeFile(Services& services, QString* error) {
    return TextFile::WriteLines(services.path(McaConfig::FileName),
                                McaConfig::Lines(services.state.mca), error,
                                TextFile::WriteMode::WhenChanged);
}

// The same two lines as for reading, then why the file could not be written (the old content
// stays).
QString WriteFailureText(const QString& error) {
    return FailureText + QStringLiteral("\r\n") + error;
}

} // namespace

bool ReadMcaConfig(Services& services) {
    const TextFile::ReadResult read = TextFile::ReadLines(services.path(McaConfig::FileName));
    // A short file still fills in the fields that came before its end. Those values are part of
    // what the file is rewritten from below.
    if (read.ok && McaConfig::ParseLines(read.lines, services.state.mca))
        return true;
    services.dialogs.MessageBox(MessageIcon::Error, FailureText);
    QString error;
    // After a failed read, the file is rewritten from the settings in memory, and a second message
    // box shows why if that write also fails.
    if (!writeFile(services, &error))
        services.dialogs.MessageBox(MessageIcon::Error, WriteFailureText(error));
    return false;
}

bool WriteMcaConfig(Services& services) {
    QString error;
    if (writeFile(services, &error))
        return true;
    services.dialogs.MessageBox(MessageIcon::Error, WriteFailureText(error));
    return false;
}

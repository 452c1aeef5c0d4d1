// MCA.CFG: whatever the file holds, read -> write -> read gives the same settings, and the written
// file is a fixed point.
#include "FuzzCheck.h"

#include "core/AppState.h"
#include "core/TextFile.h"
#include "instrument/McaConfig.h"

#include <QLocale>

#include <cmath>

namespace {

// Exact == on all sixteen fields compared here, so any value that passes through the text of the
// file must come back identical, not just close.
bool sameSettings(const McaSettings& a, const McaSettings& b) {
    return a.CommPortNumber == b.CommPortNumber && a.CommSettings == b.CommSettings &&
           a.PeakCentre == b.PeakCentre && a.PeakLeft == b.PeakLeft && a.PeakRight == b.PeakRight &&
           a.CountTime == b.CountTime && a.SampleTime == b.SampleTime &&
           a.BackgroundTime == b.BackgroundTime && a.Fwhm == b.Fwhm &&
           a.HighVoltage == b.HighVoltage && a.Gain == b.Gain && a.MinCurrent == b.MinCurrent &&
           a.LldThreshold == b.LldThreshold && a.UldThreshold == b.UldThreshold &&
           a.InputR50 == b.InputR50 && a.ActiveMca == b.ActiveMca;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = TextFile::SplitLines(TextFile::Decode(FuzzBytes(data, size)));
    McaSettings first;
    // The range checks below run whether or not ParseLines reports the whole file as read, so even
    // a partly read file must leave first within these bounds, for index 1 and 2, the two values
    // ActiveMca may take.
    const bool whole = McaConfig::ParseLines(lines, first);
    for (size_t n = 1; n <= 2; ++n) {
        FUZZ_CHECK(first.HighVoltage[n] >= 0 && first.HighVoltage[n] <= 1500);
        FUZZ_CHECK(std::isfinite(first.Gain[n]) && std::isfinite(first.MinCurrent[n]));
        FUZZ_CHECK(first.LldThreshold[n] >= 0 && first.LldThreshold[n] <= 1023);
    }
    FUZZ_CHECK(first.ActiveMca == 1 || first.ActiveMca == 2);
    // Only a fully read file is written and read back; a partial one was judged by the range
    // checks alone.
    if (!whole)
        return 0;

    static const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // Each settings object is written both in the C locale and in Czech, whose decimal separator
    // is a comma, and each written text must read back to the same settings.
    for (const QLocale& locale : {QLocale::c(), czech}) {
        const QByteArray written = TextFile::Encode(McaConfig::Lines(first, locale).join("\r\n"));
        McaSettings second;
        FUZZ_CHECK(McaConfig::ParseLines(TextFile::SplitLines(TextFile::Decode(written)), second));
        FUZZ_CHECK(sameSettings(first, second));
        const QByteArray again = TextFile::Encode(McaConfig::Lines(second, locale).join("\r\n"));
        // Writing the re-read settings must give the same bytes, so a second save never changes
        // the file.
        FUZZ_CHECK(again == written);
    }
    return 0;
}

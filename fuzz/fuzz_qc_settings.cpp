// KONTROLA.CFG: whatever the file holds, a file that is read gives settings within their ranges,
// the file the program writes from them reads back to itself, and setting the reference in it
// keeps it readable with that reference.
#include "FuzzCheck.h"

#include "core/TextFile.h"
#include "qc/QcSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = TextFile::SplitLines(TextFile::Decode(FuzzBytes(data, size)));
    const QcSettingsFile::Parsed parsed = QcSettingsFile::Parse(lines);
    FUZZ_CHECK(parsed.settings.has_value() == parsed.error.isEmpty());
    if (!parsed.settings)
        return 0;
    const QcSettings& s = *parsed.settings;
    FUZZ_CHECK(s.windowLowKev < s.windowHighKev);
    FUZZ_CHECK(s.chiSquareCounts == 10 || s.chiSquareCounts == 20);
    FUZZ_CHECK(s.peakTolerancePercent > 0 && s.fwhmMaxPercent > 0 && s.rateTolerancePercent > 0);
    FUZZ_CHECK(!s.reference || (s.reference->rate > 0 && s.reference->date.isValid()));

    const QStringList written = QcSettingsFile::Lines(s);
    const QcSettingsFile::Parsed again = QcSettingsFile::Parse(written);
    FUZZ_CHECK(again.settings.has_value());
    FUZZ_CHECK(QcSettingsFile::Lines(*again.settings) == written);

    const QcReference reference{812.5, QDateTime(QDate(2026, 3, 14), QTime(9, 30)),
                                QStringLiteral("Cs-137 č. 1")};
    const QcSettingsFile::Parsed updated =
        QcSettingsFile::Parse(QcSettingsFile::WithReference(lines, reference));
    FUZZ_CHECK(updated.settings.has_value());
    FUZZ_CHECK(updated.settings->reference == reference);
    return 0;
}

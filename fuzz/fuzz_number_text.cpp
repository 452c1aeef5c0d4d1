// The number reader and the number formats.
#include "FuzzCheck.h"

#include "core/NumberText.h"

#include <QLocale>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(FuzzBytes(data, size));
    const float single = NumberText::DecimalTextToNumber(text);
    const double value = NumberText::DecimalTextToDouble(text);
    const double leading = NumberText::LeadingNumber(text);
    // Every reader must give a finite number for any text, including empty or malformed text.
    FUZZ_CHECK(std::isfinite(single) && std::isfinite(value) && std::isfinite(leading));
    // The single reading must equal the double reading narrowed by ToSingle, so the two readers
    // agree.
    FUZZ_CHECK(single == NumberText::ToSingle(value));
    // Called only to exercise it on any finite value; the result is not checked.
    NumberText::RoundHalfEven(value);

    // Static so the Czech locale is built once across all runs.
    static const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    for (const QLocale& locale : {QLocale::c(), czech}) {
        // The shortest text of a single reads back as the same single, under either separator.
        const QString plain = NumberText::PlainDecimal(single, locale);
        FUZZ_CHECK(NumberText::DecimalTextToNumber(plain) == single);
        // Two, one and no decimals, and an exponent form; none may produce empty text.
        for (const char* pattern : {"#0.00", "#0.0", "#0", "0.0E+00"}) {
            const QString shown = NumberText::Format(value, QString::fromLatin1(pattern), locale);
            FUZZ_CHECK(!shown.isEmpty());
        }
    }
    return 0;
}

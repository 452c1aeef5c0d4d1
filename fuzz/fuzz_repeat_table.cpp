// A saved table of the repeated measurement, line by line as "Načtení dat" takes it.
#include "FuzzCheck.h"

#include "core/AppState.h"
#include "repeat/RepeatFiles.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    for (const QByteArray& line : bytes.split('\n')) {
        const auto cells = RepeatFiles::TableLine(line.endsWith('\r') ? line.chopped(1) : line);
        if (!cells)
            continue;
        // An accepted line is its five fields exactly, each empty or within its range.
        QStringList joined;
        for (const QString& cell : *cells)
            joined << cell;
        FUZZ_CHECK(joined.join(u';').toLatin1() == (line.endsWith('\r') ? line.chopped(1) : line));
        if (!(*cells)[0].isEmpty())
            FUZZ_CHECK((*cells)[0].toInt() >= 1 &&
                       (*cells)[0].toInt() <= RepeatSettings::MaxNumber);
        if (!(*cells)[1].isEmpty())
            FUZZ_CHECK(
                QDateTime::fromString((*cells)[1], QStringLiteral("d.M.yyyy H:mm:ss")).isValid());
        for (int i : {2, 3}) {
            bool ok = true;
            if (!(*cells)[size_t(i)].isEmpty())
                FUZZ_CHECK((*cells)[size_t(i)].toInt(&ok) >= 0 && ok);
        }
    }
    return 0;
}

// NUKLIDY.DAT: never more nuclides than the table holds, finite energy windows.
#include "FuzzCheck.h"

#include "core/TextFile.h"
#include "shell/DataTables.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = TextFile::SplitLines(TextFile::Decode(FuzzBytes(data, size)));
    const DataTables::NuclideTable table =
        DataTables::ParseNuclideTable(lines, QStringLiteral("NUKLIDY.DAT"));
    // The parser caps the table at ShellState::MaxNuclides, however many records the input holds.
    FUZZ_CHECK(table.nuclides.size() <= size_t(ShellState::MaxNuclides));
    // Each nuclide must account for at least four lines: ten lines allow two nuclides (8 ≤ 10),
    // never three (12 > 10).
    FUZZ_CHECK(qsizetype(table.nuclides.size()) * 4 <= lines.size());
    for (const NuclideRecord& nuclide : table.nuclides)
        FUZZ_CHECK(std::isfinite(nuclide.EnergyLow) && std::isfinite(nuclide.EnergyHigh));
    // An empty table must come with a problem text.
    FUZZ_CHECK(!table.problem.isEmpty() || !table.nuclides.empty());
    return 0;
}

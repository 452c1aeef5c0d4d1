// uzivatel.txt: never more users than the table holds, every rights mask four characters.
#include "FuzzCheck.h"

#include "core/TextFile.h"
#include "shell/DataTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = TextFile::SplitLines(TextFile::Decode(FuzzBytes(data, size)));
    const DataTables::UserTable table =
        DataTables::ParseUserTable(lines, QStringLiteral("uzivatel.txt"));
    FUZZ_CHECK(table.users.size() <= size_t(ShellState::MaxUsers));
    FUZZ_CHECK(qsizetype(table.users.size()) * 2 + 1 <= std::max<qsizetype>(lines.size(), 1));
    for (const UserRecord& user : table.users)
        FUZZ_CHECK(user.Rights.size() == 4);
    return 0;
}

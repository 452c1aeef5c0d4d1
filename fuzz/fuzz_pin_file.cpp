// uzivatel.pin: a file read as sound writes back to the same entries; nothing read carries a
// hash outside the cost bounds.
#include "FuzzCheck.h"

#include "shell/PinStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content = FuzzBytes(data, size);
    const PinStore::Parsed parsed = PinStore::Parse(content);
    for (const auto& [name, entry] : parsed.entries) {
        FUZZ_CHECK(!name.isEmpty());
        const auto costs = PinStore::HashCosts(entry.hash);
        FUZZ_CHECK(costs && PinStore::CostsAccepted(costs->opsLimit, costs->memoryKiB));
        FUZZ_CHECK(entry.failures >= 0 && entry.lockedUntil >= 0);
        FUZZ_CHECK(PinStore::WaitSeconds(entry.failures) <= PinStore::LongestWaitSeconds);
    }
    if (parsed.damaged && parsed.entries.empty())
        return 0;
    const QByteArray written = PinStore::Serialize(parsed.entries);
    const PinStore::Parsed again = PinStore::Parse(written);
    FUZZ_CHECK(again.entries == parsed.entries);
    FUZZ_CHECK(!again.damaged);
    FUZZ_CHECK(PinStore::Serialize(again.entries) == written);
    return 0;
}

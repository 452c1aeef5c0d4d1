#include "core/CzechPreposition.h"

namespace CzechPreposition {

namespace {

// Whether the genitive of the number read aloud starts with a sound that takes "ze".
// 1..19: jednoho, dvou, tří, čtyř, pěti, šesti, sedmi, osmi, devíti, deseti, jedenácti,
// dvanácti, třinácti, čtrnácti, patnácti, šestnácti, sedmnácti, osmnácti, devatenácti.
constexpr bool UnitsTakeZe[20] = {false, false, true, true, true, false, true, true, false, false,
                                  false, false, true, true, true, false, true, true, false, false};
// Tens 20..90: dvaceti, třiceti, čtyřiceti, padesáti, šedesáti, sedmdesáti, osmdesáti,
// devadesáti.
constexpr bool TensTakeZe[10] = {false, false, true, true, true, false, true, true, false, false};

bool TakesZe(unsigned long long n) {
    if (n >= 1000000)
        // "milionu", "miliardy" ... of one; otherwise the number of millions is read first.
        return n < 2000000 ? false : TakesZe(n / 1000000);
    if (n >= 1000)
        return n < 2000 ? false : TakesZe(n / 1000); // "tisíce"; "dvou tisíc"
    if (n >= 100)
        return n < 200 ? true : TakesZe(n / 100); // "sta"; "dvou set", "pěti set"
    if (n >= 20)
        return TensTakeZe[n / 10];
    return UnitsTakeZe[n];
}

} // namespace

QString FromBefore(long long number) {
    const unsigned long long n = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                            : static_cast<unsigned long long>(number);
    return TakesZe(n) ? QStringLiteral("ze") : QStringLiteral("z");
}

} // namespace CzechPreposition

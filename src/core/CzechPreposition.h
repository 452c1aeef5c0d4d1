#pragma once

#include <QString>

// Czech prepositions whose form follows the next word's sound: "z" becomes "ze" before a word
// that starts with s, z, š, ž or a cluster hard to say after it (dv, tř, čt). Before a number the
// word is the number as it is read in the genitive: "ze 2" (dvou), "ze 4" (čtyř), "z 5" (pěti),
// "ze 7" (sedmi), "z 8" (osmi), "ze 100" (sta), "z 1000" (tisíce), "ze 2000" (dvou tisíc).
namespace CzechPreposition {

// "z" or "ze" before the number.
QString FromBefore(long long number);

} // namespace CzechPreposition

#pragma once

#include <QString>

// The program's name and version as files that leave it record them: "Tavorin_2k 1.0.0", or
// "Tavorin_2k_DEMO 1.0.0" for the demonstration build.
QString ProgramName(bool demonstration);

/*
 * Builds the recorded program name from the demonstration flag and the build's three version
 * macros.
 */
#include "core/ProgramName.h"

QString ProgramName(bool demonstration) {
    return QStringLiteral("%1 %2.%3.%4")
        .arg(demonstration ? QStringLiteral("Tavorin_2k_DEMO") : QStringLiteral("Tavorin_2k"))
        .arg(TAVORIN_VERSION_MAJOR)
        .arg(TAVORIN_VERSION_MINOR)
        .arg(TAVORIN_VERSION_PATCH);
}

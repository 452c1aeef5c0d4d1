/*
 * Maps each screen to its chapter page and finds that page in the built manual. When the chapter's
 * page is missing it falls back to the contents page, and it returns empty when neither exists.
 */
#include "help/ManualChapters.h"

#include <QFileInfo>

namespace ManualChapters {

QString PageOf(Screen screen) {
    switch (screen) {
    case Screen::Start:
        return QStringLiteral("spusteni.html");
    case Screen::KitRegister:
        return QStringLiteral("kity.html");
    case Screen::Measurement:
        return QStringLiteral("mereni.html");
    case Screen::Service:
        return QStringLiteral("servis.html");
    case Screen::DetectorChecks:
        return QStringLiteral("kontrola.html");
    case Screen::Results:
        return QStringLiteral("vysledky.html");
    }
    // Reached only for a value outside the enum, such as one cast from an integer.
    return Contents;
}

QString PagePath(const QString& programFolder, Screen screen) {
    const QString folder = programFolder + u'/' + FolderName + u'/';
    if (QFileInfo::exists(folder + PageOf(screen)))
        return folder + PageOf(screen);
    if (QFileInfo::exists(folder + Contents))
        return folder + Contents;
    return QString();
}

} // namespace ManualChapters

#pragma once

#include <QString>

// Which chapter of the manual belongs to which screen, and where the built manual lies: the
// folder "manual" of the program folder, one HTML page per chapter.
namespace ManualChapters {

enum class Screen { Start, KitRegister, Measurement, Service, DetectorChecks, Results };

inline const QString FolderName = QStringLiteral("manual");
inline const QString Contents = QStringLiteral("index.html");

QString PageOf(Screen screen); // "vysledky.html"

// The page's path when the manual is there; empty when it is not.
QString PagePath(const QString& programFolder, Screen screen);

} // namespace ManualChapters

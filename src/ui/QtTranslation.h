#pragma once

class QCoreApplication;

// Qt's own texts that the program still shows (a text field's context menu, a stock button) in
// Czech: Qt's Czech translation (qtbase_cs.qm of Debian's qt6-translations-l10n) installed on the
// application. False when it is not there; the texts then stay English.
namespace QtTranslation {

bool InstallCzech(QCoreApplication& application);

} // namespace QtTranslation

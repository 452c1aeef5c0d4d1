#pragma once

#include <QString>

#include <functional>

// What the audit trail records, as its Akce column holds it.
namespace AuditAction {
inline const QString KitCreated = QStringLiteral("kit_zalozen");
inline const QString KitChanged = QStringLiteral("kit_zmenen");
inline const QString KitDeleted = QStringLiteral("kit_zrusen");
inline const QString KitSwapped = QStringLiteral("kit_prohozen");
inline const QString ResultStored = QStringLiteral("vysledek_ulozen");
inline const QString ResultDeleted = QStringLiteral("vysledek_zrusen");
inline const QString Login = QStringLiteral("prihlaseni");
inline const QString LoginFailed = QStringLiteral("prihlaseni_chybny_pin");
inline const QString Logout = QStringLiteral("odhlaseni");
inline const QString HardwareSent = QStringLiteral("hw_nastaveni");
inline const QString Calibration = QStringLiteral("kalibrace");
inline const QString CheckStored = QStringLiteral("kontrola_ulozena");
inline const QString ReferenceSet = QStringLiteral("reference_nastavena");
} // namespace AuditAction

// An event for the audit trail (action, object, details as JSON text), for subsystems that do not
// hold a database themselves; the composition root writes it into the results file's trail.
using AuditHook = std::function<void(const QString&, const QString&, const QString&)>;

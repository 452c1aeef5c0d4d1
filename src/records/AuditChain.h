#pragma once

#include <QByteArray>
#include <QString>

// The hash chain of the audit trail, shared by the program (which appends entries) and
// tavorin-audit (which verifies them). QtCore only.
//
// Each entry's hash is SHA-256 over the previous entry's hash (64 hex digits; the first entry
// follows 64 zeros) and this entry's content: its number, both times, user, action, object and
// details, each field UTF-8 and ended by a 0x1F unit separator. A changed field, a deleted or an
// inserted entry breaks the chain at that place.
namespace AuditChain {

struct Entry {
    qint64 number = 0; // Poradi: 1, 2, 3 ... without gaps
    QString utc;       // Cas_UTC: yyyy-MM-ddTHH:mm:ss.zzzZ
    QString local;     // Cas_Mistni: the same moment in local time with its offset
    QString user;
    QString action;
    QString object;
    QString details;
    QString hash; // Otisk: hex SHA-256
};

QString GenesisHash();
QByteArray Content(const Entry& entry);
QString Hash(const QString& previousHash, const Entry& entry);

// The columns of the table Audit, in the order of Entry.
inline constexpr const char* Columns =
    "Poradi, Cas_UTC, Cas_Mistni, Uzivatel, Akce, Objekt, Podrobnosti, Otisk";

} // namespace AuditChain

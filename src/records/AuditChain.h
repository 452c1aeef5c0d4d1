#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// libcrypto's digest context and digest (EVP_MD_CTX, EVP_MD).
struct evp_md_ctx_st;
struct evp_md_st;

// The hash chain of the audit trail, shared by the program (which appends entries) and
// tavorin-audit (which verifies them). QtCore and OpenSSL's libcrypto only.
//
// Each entry's hash is SHA-256 over the previous entry's hash (64 hex digits; the first entry
// follows 64 zeros) and this entry's content: its number, both times, user, action, object and
// details, each field as stored (UTF-8; nothing for a NULL) and ended by a 0x1F unit separator.
// A changed field, a deleted or an inserted entry breaks the chain at that place.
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

// The six text fields of an entry in chain order: Cas_UTC, Cas_Mistni, Uzivatel, Akce, Objekt,
// Podrobnosti.
using Fields = std::array<QByteArrayView, 6>;
inline constexpr int HexLength = 64;

// SHA-256 (OpenSSL, the processor's SHA instructions where present) of the chain's content,
// over the bytes exactly as they are stored: a verifier hashes what the file holds, not text
// decoded from it and encoded again. One Hasher serves any number of entries.
class Hasher {
public:
    Hasher();
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    // The 64 lower-case hex digits of the entry's hash; false only when libcrypto fails.
    bool Hash(QByteArrayView previousHash, qint64 number, const Fields& fields,
              char (&hex)[HexLength]);

private:
    ::evp_md_ctx_st* context_;
    ::evp_md_st* sha256_;
    QByteArray content_; // reused between entries
};

QString GenesisHash();
// The hash of an entry as the program stores it (its fields in UTF-8).
QString Hash(const QString& previousHash, const Entry& entry);

// The columns of the table Audit, in the order of Entry.
inline constexpr const char* Columns =
    "Poradi, Cas_UTC, Cas_Mistni, Uzivatel, Akce, Objekt, Podrobnosti, Otisk";

} // namespace AuditChain

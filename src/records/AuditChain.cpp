/*
 * Computes the audit chain's entry hashes with libcrypto's SHA-256. Hasher packs the previous
 * hash, the entry number in decimal and each field, each of the last two ended by a 0x1F byte,
 * into one reused buffer, digests it in one update and writes the digest as lower-case hex. The
 * free Hash converts an Entry's strings to bytes and runs a fresh Hasher for that one entry.
 */
#include "records/AuditChain.h"

#include <openssl/evp.h>

#include <charconv>

namespace AuditChain {

// Either handle may come back null; Hash checks both before each use, so a failed allocation or
// fetch shows up as a false result.
Hasher::Hasher() : context_(EVP_MD_CTX_new()), sha256_(EVP_MD_fetch(nullptr, "SHA256", nullptr)) {}

Hasher::~Hasher() {
    EVP_MD_free(sha256_);
    EVP_MD_CTX_free(context_);
}

bool Hasher::Hash(QByteArrayView previousHash, qint64 number, const Fields& fields,
                  char (&hex)[HexLength]) {
    if (!context_ || !sha256_)
        return false;
    // The content in one piece: one digest update is cheaper than eight.
    const char separator = '\x1f';
    // resize(0) keeps the buffer's capacity, so later entries reuse its allocation; no separator
    // falls between the previous hash and the number.
    content_.resize(0);
    content_.append(previousHash);
    char digits[24];
    // 24 chars cover the longest qint64, 20 characters with its sign.
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    content_.append(digits, written.ptr - digits);
    content_.append(separator);
    for (const QByteArrayView& field : fields) {
        content_.append(field);
        content_.append(separator);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestInit_ex2(context_, sha256_, nullptr) != 1 ||
        EVP_DigestUpdate(context_, content_.constData(), size_t(content_.size())) != 1 ||
        EVP_DigestFinal_ex(context_, digest, &length) != 1 || length * 2 != HexLength)
        return false;
    static constexpr char Digits[] = "0123456789abcdef";
    // Each byte becomes two hex digits, high nibble first: 0xA7 gives "a7", so 32 bytes fill all
    // 64 places.
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = Digits[digest[i] >> 4];
        hex[2 * i + 1] = Digits[digest[i] & 0x0f];
    }
    return true;
}

QString GenesisHash() {
    return QString(HexLength, u'0');
}

QString Hash(const QString& previousHash, const Entry& entry) {
    const QByteArray previous = previousHash.toLatin1();
    const QByteArray text[] = {entry.utc.toUtf8(),    entry.local.toUtf8(),
                               entry.user.toUtf8(),   entry.action.toUtf8(),
                               entry.object.toUtf8(), entry.details.toUtf8()};
    char hex[HexLength];
    Hasher hasher;
    if (!hasher.Hash(previous, entry.number, {text[0], text[1], text[2], text[3], text[4], text[5]},
                     hex))
        return QString(); // never matches a stored hash: the entry is not written
    return QString::fromLatin1(hex, HexLength);
}

} // namespace AuditChain

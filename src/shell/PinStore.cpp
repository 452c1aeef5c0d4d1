/*
 * Keeps Argon2id hashes of user PINs in one text file, one line per user: the Base64 name, the
 * hash, and optionally a failure count and a lock time. load parses the file into entries_ and
 * sets state_. tryPin stores each attempt as a failure before it verifies the PIN, and setPin
 * hashes a new PIN and writes the whole file atomically. A damaged file still lets users with
 * readable lines log in but refuses new PINs. In that state, failures are kept only in memory,
 * through unsaved_.
 */
#include "shell/PinStore.h"

#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/RegularFile.h"
#include "core/SystemReason.h"

#include <QFileInfo>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include <sys/stat.h>

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Digits only, at most ten of them, no sign.
std::optional<unsigned long long> plainNumber(const QByteArray& text) {
    // At most ten digits keep the value below 10^10, so the accumulation cannot overflow unsigned
    // long long.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    return value;
}

// Base64 without padding of exactly the given length, as Argon2 writes salts and hashes.
bool isArgonBase64(const QByteArray& text, qsizetype length) {
    if (text.size() != length)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/';
    });
}

// A user's name in the file: canonical Base64 of non-empty UTF-8.
std::optional<QString> decodeName(const QByteArray& field) {
    const auto decoded =
        QByteArray::fromBase64Encoding(field, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding must reproduce the field exactly, so each name has only one spelling in the file
    // and the duplicate check in Parse compares names reliably.
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok ||
        decoded.decoded.isEmpty() || decoded.decoded.toBase64() != field)
        return std::nullopt;
    const QString name = QString::fromUtf8(decoded.decoded);
    // A lossy decode replaces invalid bytes, so the round trip differs exactly when the bytes are
    // not UTF-8.
    if (name.toUtf8() != decoded.decoded)
        return std::nullopt; // not UTF-8
    return name;
}

} // namespace

PinStore::PinStore(QString path, const Clock& clock, Strength strength)
    : path_(std::move(path)), clock_(clock), strength_(strength) {
    // If libsodium cannot start, every hash call below fails and nobody logs in.
    [[maybe_unused]] const int ready = sodium_init();
}

bool PinStore::IsAcceptable(const QString& pin) {
    if (pin.size() < 4 || pin.size() > 8)
        return false;
    for (QChar c : pin)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString PinStore::WaitText(int seconds) {
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    // Example: 125 seconds gives "2 min 5 s".
    return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
}

int PinStore::WaitSeconds(int failures) {
    // Counts below FreeAttempts cost nothing. At FreeAttempts the wait is FirstWaitSeconds, and
    // each further failure doubles it, capped at LongestWaitSeconds; for example, FreeAttempts + 2
    // gives four times FirstWaitSeconds. The shift is limited to 16 doublings before the cap is
    // applied.
    if (failures < FreeAttempts)
        return 0;
    const int doublings = std::min(failures - FreeAttempts, 16);
    return std::min(FirstWaitSeconds << doublings, LongestWaitSeconds);
}

std::optional<PinStore::Costs> PinStore::HashCosts(const QByteArray& hash) {
    // $argon2id$v=19$m=65536,t=2,p=1$<salt: 16 bytes>$<hash: 32 bytes>
    const QList<QByteArray> parts = hash.split('$');
    // The text starts with '$', so splitting yields an empty first part and six parts in all.
    if (parts.size() != 6 || !parts[0].isEmpty() || parts[1] != "argon2id" || parts[2] != "v=19")
        return std::nullopt;
    const QList<QByteArray> costs = parts[3].split(',');
    // Only parallelism 1 is accepted, and memory and passes must be plain decimal numbers.
    if (costs.size() != 3 || !costs[0].startsWith("m=") || !costs[1].startsWith("t=") ||
        costs[2] != "p=1")
        return std::nullopt;
    const auto memory = plainNumber(costs[0].mid(2));
    const auto ops = plainNumber(costs[1].mid(2));
    // Unpadded Base64 of 16 bytes takes 22 characters and of 32 bytes takes 43, the salt and hash
    // lengths expected here.
    if (!memory || !ops || !isArgonBase64(parts[4], 22) || !isArgonBase64(parts[5], 43))
        return std::nullopt;
    return Costs{*ops, *memory};
}

bool PinStore::CostsAccepted(unsigned long long opsLimit, unsigned long long memoryKiB) {
    // Memory is counted in KiB. The product bound rejects hashes that are within each single limit
    // but too costly taken together.
    return opsLimit >= 1 && opsLimit <= MaxOpsLimit && memoryKiB >= 8 &&
           memoryKiB <= MaxMemoryKiB && opsLimit * memoryKiB <= MaxWork;
}

PinStore::Parsed PinStore::Parse(const QByteArray& content) {
    Parsed parsed;
    // An empty or oversized file is damaged as a whole and yields no entries.
    if (content.trimmed().isEmpty() || content.size() > MaxFileSize) {
        parsed.damaged = true;
        return parsed;
    }
    // doubled remembers names that must stay out of entries, even if a later line for them looks
    // whole.
    std::set<QString> doubled;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        // simplified collapses runs of whitespace, so the fields split on single spaces.
        const QList<QByteArray> fields = line.simplified().split(' ');
        std::optional<QString> name;
        std::optional<Costs> costs;
        Entry entry;
        // The assignments inside the condition keep name whenever it decoded, even if the hash
        // then fails, so a damaged line can still evict its user.
        bool whole = (fields.size() == 2 || fields.size() == 4) && (name = decodeName(fields[0])) &&
                     (costs = HashCosts(fields[1]));
        if (whole && fields.size() == 4) {
            const auto failures = plainNumber(fields[2]);
            bool untilOk = false;
            const qint64 untilMs = fields[3].toLongLong(&untilOk);
            // The count must lie in 1..1000, and the lock time must read back as its own canonical
            // decimal, so "007" is rejected.
            whole = failures && *failures > 0 && *failures <= 1000 && untilOk && untilMs >= 0 &&
                    fields[3] == QByteArray::number(untilMs);
            if (whole) {
                entry.failures = int(*failures);
                entry.lockedUntil = untilMs;
            }
        }
        // A hash whose costs lie outside the bounds would stall the screen or was not written
        // by this program: the entry is not used.
        whole = whole && CostsAccepted(costs->opsLimit, costs->memoryKiB);
        if (!whole) {
            parsed.damaged = true;
            if (name) { // a user with a damaged line has no trusted one
                doubled.insert(*name);
                parsed.entries.erase(*name);
            }
            continue;
        }
        // Example: with three lines for user A, the second evicts the first and marks A as
        // doubled, and the third is refused through doubled.
        if (doubled.count(*name) || parsed.entries.count(*name)) {
            // Two lines for one user: neither is trusted.
            parsed.damaged = true;
            parsed.entries.erase(*name);
            doubled.insert(*name);
            continue;
        }
        entry.hash = fields[1];
        parsed.entries[*name] = entry;
    }
    return parsed;
}

QByteArray PinStore::Serialize(const std::map<QString, Entry>& entries) {
    QByteArray content;
    for (const auto& [name, entry] : entries) {
        // Entries without failures are written as two fields, the short form Parse accepts; a
        // negative lock time is written as 0.
        content += name.toUtf8().toBase64() + ' ' + entry.hash;
        if (entry.failures > 0)
            content += ' ' + QByteArray::number(entry.failures) + ' ' +
                       QByteArray::number(std::max<qint64>(entry.lockedUntil, 0));
        content += '\n';
    }
    return content;
}

bool PinStore::load(QString* problem) {
    // Every field is reset first, so nothing from an earlier load survives.
    entries_.clear();
    unsaved_.clear();
    permissionNote_.clear();
    state_ = FileState::Missing;
    const QFileInfo info(path_);
    // A dangling symlink does not count as missing: it falls through to the open, which fails,
    // rather than being taken for a fresh installation.
    if (!info.exists() && !info.isSymLink())
        return true; // a fresh installation: every user sets his PIN at the first login
    // state_ stays Damaged unless the whole file parses cleanly.
    state_ = FileState::Damaged;
    const QString damaged =
        QStringLiteral("Soubor %1 je poškozený nebo neúplný%2.\r\n"
                       "Přihlásit se mohou jen uživatelé, jejichž PIN je v něm čitelný; nový PIN "
                       "nelze nastavit, dokud soubor neopraví správce.");
    RegularFile file(path_);
    if (!file.isOpen()) {
        if (problem)
            *problem = damaged.arg(info.fileName(), QStringLiteral(" (%1)").arg(file.error()));
        return false;
    }
    // Permissions are tightened through the open descriptor, so the change applies to the very
    // file being read.
    restrictToOwner(file.handle());
    // Reading one byte more than MaxFileSize lets Parse recognise an oversized file and reject it.
    const std::optional<QByteArray> content = file.read(MaxFileSize + 1);
    const Parsed parsed = content ? Parse(*content) : Parsed{{}, true};
    // Readable entries are kept even from a damaged file, so users whose lines are whole can still
    // log in.
    entries_ = parsed.entries;
    if (parsed.damaged) {
        if (problem)
            *problem = damaged.arg(info.fileName(), QString());
        return false;
    }
    state_ = FileState::Sound;
    return true;
}

void PinStore::restrictToOwner(int fd) {
    struct stat status {};
    // Nothing is done when fstat fails or no group or other bits are set; otherwise 0640, for
    // example, becomes 0600.
    if (::fstat(fd, &status) != 0 || (status.st_mode & 077) == 0)
        return;
    const QString name = QFileInfo(path_).fileName();
    const int failure = ::fchmod(fd, status.st_mode & 0700) == 0 ? 0 : errno;
    // Short enough for the status line.
    if (failure == 0)
        permissionNote_ =
            QStringLiteral("Soubor %1 mohli číst i jiní uživatelé; nyní jen vlastník.").arg(name);
    else
        permissionNote_ = QStringLiteral("Oprávnění souboru %1 nelze omezit (%2).")
                              .arg(name, SystemReasonText(failure));
}

bool PinStore::hasPin(const QString& userName) const {
    return entries_.count(userName) != 0;
}

bool PinStore::maySetPin(const QString& userName) const {
    // A user whose line was dropped as damaged has no entry, yet still cannot set a PIN while
    // state_ is Damaged.
    return state_ != FileState::Damaged && !hasPin(userName);
}

qint64 PinStore::nowMs() const {
    return clock_.now().toMSecsSinceEpoch();
}

int PinStore::secondsToWait(const QString& userName) const {
    const auto it = entries_.find(userName);
    if (it == entries_.end() || it->second.lockedUntil <= 0)
        return 0;
    // A clock set back never makes the wait longer than the wait itself.
    const qint64 longest = qint64(WaitSeconds(it->second.failures)) * 1000;
    // Example: the wait is 60 s but the clock was set back an hour, so lockedUntil minus now is
    // 3660 s; the min caps it at 60 s.
    const qint64 left = std::min(it->second.lockedUntil - nowMs(), longest);
    // Milliseconds round up to whole seconds, so 1001 ms left reads as 2 s.
    return left > 0 ? int((left + 999) / 1000) : 0;
}

bool PinStore::verify(const QString& userName, const QString& pin) const {
    const auto it = entries_.find(userName);
    if (it == entries_.end() || !IsAcceptable(pin) || !HashCosts(it->second.hash))
        return false;
    const QByteArray pinBytes = pin.toUtf8();
    // The hash gets an explicit terminating NUL, because crypto_pwhash_str_verify reads a C
    // string.
    const QByteArray hash = it->second.hash + '\0';
    return crypto_pwhash_str_verify(hash.constData(), pinBytes.constData(),
                                    static_cast<unsigned long long>(pinBytes.size())) == 0;
}

PinStore::Attempt PinStore::tryPin(const QString& userName, const QString& pin) {
    Attempt attempt;
    const auto it = entries_.find(userName);
    if (it == entries_.end())
        return attempt; // NoPin
    // A locked user gets no verification at all, whether the PIN is right or wrong.
    if (const int wait = secondsToWait(userName); wait > 0) {
        attempt.outcome = Attempt::Outcome::Locked;
        attempt.waitSeconds = wait;
        return attempt;
    }
    // Once a failure could not be stored, the user stays blocked until load runs again, because
    // only load clears unsaved_.
    if (unsaved_.count(userName)) {
        attempt.outcome = Attempt::Outcome::Unsaved;
        attempt.reason = QStringLiteral("soubor %1 je poškozený").arg(QFileInfo(path_).fileName());
        return attempt;
    }
    Entry& entry = it->second;
    // The try counts as a wrong one until the PIN proves right, and it is in the file before the
    // PIN is checked: a count that cannot be stored lets no PIN be tried.
    std::map<QString, Entry> counted = entries_;
    // The raised count is built on a copy, so entries_ changes only after saveCount has succeeded.
    Entry& wrong = counted[userName];
    // The count stops at 1000, the largest value Parse accepts when reading the file back.
    wrong.failures = std::min(entry.failures + 1, 1000);
    const int wait = WaitSeconds(wrong.failures);
    wrong.lockedUntil = wait > 0 ? nowMs() + qint64(wait) * 1000 : 0;
    // With a damaged file nothing is written, and the raised count lives only in entries_.
    if (state_ != FileState::Damaged) {
        QString reason;
        if (!saveCount(counted, &reason)) {
            attempt.outcome = Attempt::Outcome::Unsaved;
            attempt.reason = reason;
            return attempt;
        }
        entry = wrong;
    }
    if (!verify(userName, pin)) {
        // This assignment covers the damaged case, where entry was not raised above.
        entry = wrong;
        if (state_ == FileState::Damaged)
            unsaved_.insert(userName);
        attempt.outcome = Attempt::Outcome::Wrong;
        attempt.waitSeconds = wait;
        return attempt;
    }
    attempt.outcome = Attempt::Outcome::Accepted;
    // A right PIN clears the count. The file is rewritten only when something changed: a count, a
    // lock, or a rehash.
    bool changed = entry.failures != 0 || entry.lockedUntil != 0;
    entry.failures = 0;
    entry.lockedUntil = 0;
    QByteArray stronger;
    // A hash weaker than the present strength is replaced by a new hash of the PIN that was just
    // proven right.
    if (isWeak(entry.hash) && hashPin(pin, stronger)) {
        entry.hash = stronger;
        changed = true;
    }
    if (changed && state_ != FileState::Damaged)
        save(entries_, nullptr);
    return attempt;
}

bool PinStore::isWeak(const QByteArray& hash) const {
    const auto costs = HashCosts(hash);
    if (!costs)
        return false;
    const bool fast = strength_ == Strength::Fast;
    const unsigned long long ops =
        fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const unsigned long long memoryKiB =
        (fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) / 1024;
    return costs->opsLimit < ops || costs->memoryKiB < memoryKiB;
}

bool PinStore::hashPin(const QString& pin, QByteArray& hash) const {
    const QByteArray pinBytes = pin.toUtf8();
    char text[crypto_pwhash_STRBYTES];
    const bool fast = strength_ == Strength::Fast;
    if (crypto_pwhash_str(
            text, pinBytes.constData(), static_cast<unsigned long long>(pinBytes.size()),
            fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
            fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    // crypto_pwhash_str writes a NUL-terminated string into text, and QByteArray copies it up to
    // that NUL.
    hash = QByteArray(text);
    return true;
}

bool PinStore::setPin(const QString& userName, const QString& pin, QString* error) {
    if (!IsAcceptable(pin)) {
        if (error)
            *error = QStringLiteral("PIN musí mít 4 až 8 číslic.");
        return false;
    }
    if (state_ == FileState::Damaged) {
        if (error)
            *error = QStringLiteral("soubor %1 je poškozený").arg(QFileInfo(path_).fileName());
        return false;
    }
    Entry entry;
    // Hashing fails when Argon2 cannot get its memory, which is reported as lack of memory.
    if (!hashPin(pin, entry.hash)) {
        if (error)
            *error = QStringLiteral("nedostatek paměti");
        return false;
    }
    std::map<QString, Entry> updated = entries_;
    updated[userName] = entry;
    // As in tryPin, entries_ and state_ change only after the file is written; a successful write
    // also makes a Missing file Sound.
    if (!save(updated, error))
        return false;
    entries_ = std::move(updated);
    state_ = FileState::Sound;
    return true;
}

bool PinStore::save(const std::map<QString, Entry>& entries, QString* error) const {
    // Owner-only before the file takes its name, so that no other account ever sees the hashes.
    return AtomicFile::Write(path_, Serialize(entries), error, OwnerOnly);
}

bool PinStore::saveCount(const std::map<QString, Entry>& entries, QString* reason) const {
    // Each step runs only if the previous one succeeded, and reason() names the step that failed.
    AtomicFile file(path_);
    bool ok = file.open();
    if (ok)
        file.setPermissions(OwnerOnly);
    ok = ok && file.write(Serialize(entries)) && file.commit();
    if (!ok && reason)
        *reason = file.reason();
    return ok;
}

QString PinStore::UnsavedText(const QString& userName, const QString& reason) {
    return QStringLiteral("Počet nesprávných PINů nelze uložit do souboru uzivatel.pin (%1).\r\n"
                          "Přihlášení uživatele %2 je zablokováno, dokud soubor nepůjde zapsat. "
                          "Obraťte se na správce.")
        .arg(reason, userName);
}

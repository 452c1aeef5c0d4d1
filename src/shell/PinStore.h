#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <set>

class Clock;

// Login PINs of the users, kept apart from uzivatel.txt (whose layout stays as it is) in the file
// uzivatel.pin of the program folder. Only salted, slow hashes are stored (Argon2id), one line a
// user: the user's name in Base64, a blank, the hash string; after a wrong PIN also the number of
// wrong PINs in a row and the time (UTC, ms since 1970) before which the next try is refused.
//
// A file that exists but cannot be read whole opens no account: only users whose line is whole
// and readable may log in, nobody may set a new PIN, and the file is left as it is for the
// administrator to mend (or delete, which is a fresh installation: every user sets a new PIN).
class PinStore {
public:
    enum class Strength { Interactive, Fast }; // Fast: for tests only
    enum class FileState { Missing, Sound, Damaged };

    // Argon2id costs a stored hash may carry: any hash this program writes, nothing that costs
    // more to check than today's (passes x KiB), so that a check never stalls the screen.
    static constexpr unsigned long long MaxOpsLimit = 4;
    static constexpr unsigned long long MaxMemoryKiB = 64 * 1024;
    static constexpr unsigned long long MaxWork = 2 * 64 * 1024;
    // Whether a stored hash's costs lie within those bounds.
    static bool CostsAccepted(unsigned long long opsLimit, unsigned long long memoryKiB);
    // Five wrong PINs in a row: 30 s before the next try, doubled with every further miss, up to
    // an hour.
    static constexpr int FreeAttempts = 5;
    static constexpr int FirstWaitSeconds = 30;
    static constexpr int LongestWaitSeconds = 3600;
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    struct Entry {
        QByteArray hash;
        int failures = 0;       // wrong PINs in a row
        qint64 lockedUntil = 0; // ms since 1970 UTC; 0: no wait
        bool operator==(const Entry&) const = default;
    };
    struct Parsed {
        std::map<QString, Entry> entries; // the readable ones
        bool damaged = false;
    };
    // The content of a PIN file; pure, for the reader and the fuzzer.
    static Parsed Parse(const QByteArray& content);
    static QByteArray Serialize(const std::map<QString, Entry>& entries);
    // Costs of an Argon2id hash string of the form libsodium writes; nullopt when it is not one.
    struct Costs {
        unsigned long long opsLimit;
        unsigned long long memoryKiB;
    };
    static std::optional<Costs> HashCosts(const QByteArray& hash);
    // Wait after the given number of wrong PINs in a row (0 while tries are free).
    static int WaitSeconds(int failures);

    PinStore(QString path, const Clock& clock, Strength strength = Strength::Interactive);

    // Reads the file. False when it exists but cannot be read whole; then *problem holds the one
    // Czech message for the worker, naming the file. Only a regular file is read (a FIFO never
    // holds start-up), and a file that others may read or write is made owner-only first.
    bool load(QString* problem = nullptr);
    FileState fileState() const { return state_; }
    // Said once on the status line after load(): the file was open to other accounts and has
    // been made owner-only, or could not be; empty when its permissions were right.
    QString permissionNote() const { return permissionNote_; }

    // A readable hash is stored for the user.
    bool hasPin(const QString& userName) const;
    // The user may set a first PIN: he has none and the file is sound (or missing).
    bool maySetPin(const QString& userName) const;
    // Whole seconds before the user's next try is taken; 0 when he may try now.
    int secondsToWait(const QString& userName) const;

    struct Attempt {
        // Unsaved: the count of wrong PINs could not be stored, so no PIN is checked.
        enum class Outcome { Accepted, Wrong, Locked, NoPin, Unsaved } outcome = Outcome::NoPin;
        int waitSeconds = 0; // with Wrong and Locked: before the next try
        QString reason;      // with Unsaved: why, in Czech
    };
    // Checks a PIN, counting wrong ones; a right PIN with a weak hash is hashed anew. The try is
    // counted in the file before the PIN is checked, so that no restart can clear the count:
    // while the file cannot be written, the user's login stays locked (Unsaved). In a damaged
    // file (never written) the count lives in memory, and a wrong PIN locks the user until the
    // file is mended.
    Attempt tryPin(const QString& userName, const QString& pin);
    // The worker's message for an Unsaved attempt.
    static QString UnsavedText(const QString& userName, const QString& reason);

    // Plain check without counting (no lockout); for tests and tools.
    bool verify(const QString& userName, const QString& pin) const;

    // Stores a new PIN (replacing the file atomically); false when it cannot be written or the
    // file is damaged.
    bool setPin(const QString& userName, const QString& pin, QString* error = nullptr);

    // A PIN is 4 to 8 digits.
    static bool IsAcceptable(const QString& pin);
    // "30 s", "2 min 0 s" for the worker.
    static QString WaitText(int seconds);

private:
    bool hashPin(const QString& pin, QByteArray& hash) const;
    bool save(const std::map<QString, Entry>& entries, QString* error) const;
    // The new count in the file; false with the short reason.
    bool saveCount(const std::map<QString, Entry>& entries, QString* reason) const;
    void restrictToOwner(int fd);
    bool isWeak(const QByteArray& hash) const;
    qint64 nowMs() const;

    QString path_;
    const Clock& clock_;
    Strength strength_;
    FileState state_ = FileState::Missing;
    std::map<QString, Entry> entries_;
    std::set<QString> unsaved_; // wrong PINs whose count could not be stored (damaged file)
    QString permissionNote_;
};

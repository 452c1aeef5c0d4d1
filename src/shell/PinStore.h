#pragma once

#include <QString>

#include <map>

// Login PINs of the users, kept apart from uzivatel.txt (whose layout stays as it is) in the file
// uzivatel.pin of the program folder. Only salted, slow hashes are stored (Argon2id), one line a
// user: the user's name in Base64, a blank, the hash string.
class PinStore {
public:
    enum class Strength { Interactive, Fast }; // Fast: for tests only

    explicit PinStore(QString path, Strength strength = Strength::Interactive);

    bool load(QString* error = nullptr);
    bool hasPin(const QString& userName) const;
    bool verify(const QString& userName, const QString& pin) const;
    // Stores a new PIN (replacing the file atomically); false when it cannot be written, the old
    // file then stays and the error names it in Czech.
    bool setPin(const QString& userName, const QString& pin, QString* error = nullptr);

    // A PIN is 4 to 8 digits.
    static bool IsAcceptable(const QString& pin);

private:
    QString path_;
    Strength strength_;
    std::map<QString, QByteArray> hashes_;
};

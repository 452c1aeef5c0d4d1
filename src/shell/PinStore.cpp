#include "shell/PinStore.h"

#include "core/AtomicFile.h"

#include <QFile>

#include <sodium.h>

PinStore::PinStore(QString path, Strength strength) : path_(std::move(path)), strength_(strength) {
    if (sodium_init() < 0)
        hashes_.clear(); // libsodium unusable: every hash call below fails safely
}

bool PinStore::IsAcceptable(const QString& pin) {
    if (pin.size() < 4 || pin.size() > 8)
        return false;
    for (QChar c : pin)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool PinStore::load(QString* error) {
    hashes_.clear();
    QFile file(path_);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        const int blank = line.indexOf(' ');
        if (blank <= 0)
            continue;
        const QString name = QString::fromUtf8(QByteArray::fromBase64(line.left(blank)));
        hashes_[name] = line.mid(blank + 1);
    }
    return true;
}

bool PinStore::hasPin(const QString& userName) const {
    return hashes_.count(userName) != 0;
}

bool PinStore::verify(const QString& userName, const QString& pin) const {
    const auto it = hashes_.find(userName);
    if (it == hashes_.end() || !IsAcceptable(pin))
        return false;
    const QByteArray pinBytes = pin.toUtf8();
    const QByteArray hash = it->second + '\0';
    return crypto_pwhash_str_verify(hash.constData(), pinBytes.constData(),
                                    static_cast<unsigned long long>(pinBytes.size())) == 0;
}

bool PinStore::setPin(const QString& userName, const QString& pin, QString* error) {
    if (!IsAcceptable(pin)) {
        if (error)
            *error = QStringLiteral("PIN musí mít 4 až 8 číslic.");
        return false;
    }
    const QByteArray pinBytes = pin.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const bool fast = strength_ == Strength::Fast;
    if (crypto_pwhash_str(
            hash, pinBytes.constData(), static_cast<unsigned long long>(pinBytes.size()),
            fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
            fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        if (error)
            *error = QStringLiteral("nedostatek paměti");
        return false;
    }
    std::map<QString, QByteArray> updated = hashes_;
    updated[userName] = QByteArray(hash);

    QByteArray content;
    for (const auto& [name, h] : updated)
        content += name.toUtf8().toBase64() + ' ' + h + '\n';
    if (!AtomicFile::Write(path_, content, error, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    hashes_ = std::move(updated);
    return true;
}

#include "records/AuditChain.h"

#include <QCryptographicHash>

namespace AuditChain {

QString GenesisHash() {
    return QString(64, u'0');
}

QByteArray Content(const Entry& entry) {
    QByteArray content;
    content.reserve(256 + entry.details.size());
    const char separator = '\x1f';
    content += QByteArray::number(entry.number) + separator;
    for (const QString* field :
         {&entry.utc, &entry.local, &entry.user, &entry.action, &entry.object, &entry.details}) {
        content += field->toUtf8();
        content += separator;
    }
    return content;
}

QString Hash(const QString& previousHash, const Entry& entry) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previousHash.toLatin1());
    hash.addData(Content(entry));
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace AuditChain

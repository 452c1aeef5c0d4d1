#include "AuditReader.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

AuditReader::~AuditReader() {
    sqlite3_close(db_);
}

bool AuditReader::open(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("%1: soubor neexistuje").arg(path);
        return false;
    }
    const QByteArray uri =
        "file:" + QUrl::toPercentEncoding(info.absoluteFilePath(), "/") + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db_)));
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    return true;
}

bool AuditReader::forEach(const std::function<void(const AuditChain::Entry&)>& visit,
                          QString* error) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql =
        QByteArray("SELECT ") + AuditChain::Columns + " FROM Audit ORDER BY Poradi";
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    auto text = [statement](int column) {
        const auto* bytes = sqlite3_column_text(statement, column);
        return bytes ? QString::fromUtf8(reinterpret_cast<const char*>(bytes),
                                         sqlite3_column_bytes(statement, column))
                     : QString();
    };
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        AuditChain::Entry entry;
        entry.number = sqlite3_column_int64(statement, 0);
        entry.utc = text(1);
        entry.local = text(2);
        entry.user = text(3);
        entry.action = text(4);
        entry.object = text(5);
        entry.details = text(6);
        entry.hash = text(7);
        visit(entry);
    }
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

std::optional<AuditReader::Verdict> AuditReader::verify(QString* error) {
    Verdict verdict;
    QString previous = AuditChain::GenesisHash();
    qint64 expected = 1;
    const bool read = forEach(
        [&](const AuditChain::Entry& entry) {
            ++verdict.entries;
            if (!verdict.intact)
                return;
            if (entry.number != expected) {
                verdict.intact = false;
                verdict.brokenAt = entry.number;
                verdict.reason = entry.number > expected
                                     ? QStringLiteral("chybí záznam č. %1").arg(expected)
                                     : QStringLiteral("číslo záznamu se opakuje");
            } else if (AuditChain::Hash(previous, entry) != entry.hash) {
                verdict.intact = false;
                verdict.brokenAt = entry.number;
                verdict.reason = QStringLiteral("otisk nesouhlasí: záznam byl změněn, vložen, "
                                                "nebo chybí záznam před ním");
            }
            previous = entry.hash;
            expected = entry.number + 1;
            verdict.lastHash = entry.hash;
        },
        error);
    if (!read)
        return std::nullopt;
    return verdict;
}

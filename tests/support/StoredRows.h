#pragma once

#include "records/Database.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

// The rows a run left in a results file, as text, to be compared whole with a reference file in
// tests/data (Reference::Expect): a change of the program that is meant to keep what it stores
// must keep this text.
namespace StoredRows {

// The audit trail's times and hashes depend on the machine's time zone; they are left out.
inline bool Kept(const QString& table, const QString& column) {
    return !(table == QLatin1String("Audit") &&
             (column == QLatin1String("Cas_UTC") || column == QLatin1String("Cas_Mistni") ||
              column == QLatin1String("Otisk")));
}

// Every row of Result, Spektrum and Audit in the order it was written, one line per row
// ("Table: column=value|..."); reals with all their digits, a blob as its SHA-256. With
// maskTimes every date and time in a value becomes "<time>" (a run in real time).
inline QString Dump(const Database& db, bool maskTimes = false) {
    static const QRegularExpression dateTime(
        QStringLiteral(R"(\d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\d(\.\d+)?)"));
    QStringList lines;
    for (const QString& table :
         {QStringLiteral("Result"), QStringLiteral("Spektrum"), QStringLiteral("Audit")}) {
        QSqlQuery query(db.handle());
        if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table))) {
            lines << table + QStringLiteral(": not readable");
            continue;
        }
        while (query.next()) {
            const QSqlRecord record = query.record();
            QStringList fields;
            for (int c = 0; c < record.count(); ++c) {
                const QString column = record.fieldName(c);
                if (!Kept(table, column))
                    continue;
                const QVariant value = query.value(c);
                QString text;
                if (value.isNull())
                    text = QStringLiteral("NULL");
                else if (value.typeId() == QMetaType::QByteArray)
                    text = QStringLiteral("sha256:") +
                           QString::fromLatin1(QCryptographicHash::hash(value.toByteArray(),
                                                                        QCryptographicHash::Sha256)
                                                   .toHex());
                else if (value.typeId() == QMetaType::Double)
                    text = QString::number(value.toDouble(), 'g', 17);
                else
                    text = value.toString();
                if (maskTimes)
                    text.replace(dateTime, QStringLiteral("<time>"));
                fields << column + u'=' + text;
            }
            lines << table + QStringLiteral(": ") + fields.join(u'|');
        }
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace StoredRows

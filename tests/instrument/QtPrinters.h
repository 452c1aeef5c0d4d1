#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable failure messages for Qt strings in the instrument tests (CR and LF made visible).
inline void PrintTo(const QString& text, std::ostream* os) {
    QString shown = text;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    PrintTo(QString::fromLatin1(bytes), os);
}

#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

// A long output (a stored row set, a log, a saved table) compared whole with a reference file in
// tests/data. To make a reference anew, run the test with TAVORIN_UPDATE_REFERENCE=1 in the
// environment, then read the difference before committing it.
namespace Reference {

inline void Expect(const QByteArray& actual, const QString& name) {
    const QString path = QStringLiteral(TAVORIN_TEST_DATA "/") + name;
    if (qEnvironmentVariableIntValue("TAVORIN_UPDATE_REFERENCE") == 1) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(out.write(actual), actual.size()) << path.toStdString();
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray expected = in.readAll();
    if (actual == expected)
        return;
    // The first line that differs, to read.
    const QList<QByteArray> e = expected.split('\n');
    const QList<QByteArray> a = actual.split('\n');
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QByteArray el = i < e.size() ? e[i] : QByteArray("<none>");
        const QByteArray al = i < a.size() ? a[i] : QByteArray("<none>");
        ASSERT_EQ(al.toStdString(), el.toStdString()) << name.toStdString() << " line " << i + 1;
    }
}

} // namespace Reference

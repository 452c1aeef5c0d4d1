#include "records/StoredSpectra.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

namespace StoredSpectra {

namespace {

const QString BackgroundKind = QStringLiteral("pozadi");
const QString FractionKind = QStringLiteral("frakce");

bool Fail(const QSqlQuery& query, QString* engineError) {
    if (engineError)
        *engineError = query.lastError().text();
    return false;
}

} // namespace

QString CreateStatement() {
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Spektrum (ID_Vysledku INTEGER NOT NULL, Poradi INTEGER NOT "
        "NULL, Druh TEXT NOT NULL, Cislo INTEGER, Frakce TEXT, Pouzito INTEGER, Dokonceno INTEGER, "
        "Real_Cas REAL, Live_Cas REAL, Kanal_Od INTEGER, Kanal_Do INTEGER, Impulzy INTEGER, "
        "Pozadi REAL, Demo INTEGER, Data BLOB)");
}

QString IndexStatement() {
    return QStringLiteral(
        "CREATE INDEX IF NOT EXISTS Spektrum_ID_Vysledku ON Spektrum (ID_Vysledku, Poradi)");
}

QByteArray Pack(std::span<const int32_t> spectrum) {
    QByteArray blob(Channels * 4, '\0');
    auto* out = reinterpret_cast<uchar*>(blob.data());
    for (int channel = 1; channel <= Channels; ++channel) {
        const int32_t value = channel < int(spectrum.size()) ? spectrum[size_t(channel)] : 0;
        qToLittleEndian<qint32>(value, out + (channel - 1) * 4);
    }
    return blob;
}

std::vector<int32_t> Unpack(const QByteArray& blob) {
    std::vector<int32_t> spectrum(Channels + 1, 0);
    const auto* in = reinterpret_cast<const uchar*>(blob.constData());
    const int stored = std::min<int>(Channels, int(blob.size() / 4));
    for (int channel = 1; channel <= stored; ++channel)
        spectrum[size_t(channel)] = qFromLittleEndian<qint32>(in + (channel - 1) * 4);
    return spectrum;
}

bool Insert(const QSqlDatabase& db, int32_t resultId, const std::vector<StoredCount>& counts,
            QString* engineError) {
    QSqlQuery query(db);
    // Only the new row may carry the ID: spectra under an ID that another row holds are that
    // row's, and stay.
    query.prepare(QStringLiteral("SELECT count(*) FROM Result WHERE ID = ?"));
    query.addBindValue(resultId);
    if (!query.exec() || !query.next())
        return Fail(query, engineError);
    const int holders = query.value(0).toInt();
    query.finish();
    if (holders != 1) {
        if (engineError)
            *engineError = QStringLiteral("ID %1 nese %2 výsledků").arg(resultId).arg(holders);
        return false;
    }
    query.prepare(QStringLiteral("DELETE FROM Spektrum WHERE ID_Vysledku = ?"));
    query.addBindValue(resultId);
    if (!query.exec())
        return Fail(query, engineError);
    query.finish();
    if (counts.empty())
        return true;
    query.prepare(QStringLiteral(
        "INSERT INTO Spektrum (ID_Vysledku, Poradi, Druh, Cislo, Frakce, Pouzito, Dokonceno, "
        "Real_Cas, Live_Cas, Kanal_Od, Kanal_Do, Impulzy, Pozadi, Demo, Data) VALUES (?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int order = 0;
    for (const StoredCount& count : counts) {
        query.addBindValue(resultId);
        query.addBindValue(++order);
        query.addBindValue(count.kind == StoredCount::Kind::Background ? BackgroundKind
                                                                       : FractionKind);
        query.addBindValue(count.number);
        query.addBindValue(count.part);
        query.addBindValue(count.used ? 1 : 0);
        query.addBindValue(count.completed ? 1 : 0);
        query.addBindValue(double(count.realTime));
        query.addBindValue(double(count.liveTime));
        query.addBindValue(count.firstChannel);
        query.addBindValue(count.lastChannel);
        query.addBindValue(count.windowCounts);
        query.addBindValue(double(count.backgroundRate));
        query.addBindValue(count.demo ? 1 : 0);
        query.addBindValue(count.spectrum.empty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                  : QVariant(Pack(count.spectrum)));
        if (!query.exec())
            return Fail(query, engineError);
    }
    query.finish();
    return true;
}

int RemoveOrphaned(const QSqlDatabase& db, int32_t resultId, QString* engineError) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT count(*) FROM Result WHERE ID = ?"));
    query.addBindValue(resultId);
    if (!query.exec() || !query.next())
        return Fail(query, engineError) ? 0 : -1;
    const bool stillUsed = query.value(0).toInt() > 0;
    query.finish();
    if (stillUsed)
        return 0;
    query.prepare(QStringLiteral("DELETE FROM Spektrum WHERE ID_Vysledku = ?"));
    query.addBindValue(resultId);
    if (!query.exec())
        return Fail(query, engineError) ? 0 : -1;
    const int removed = query.numRowsAffected();
    query.finish();
    return removed;
}

std::optional<std::vector<StoredCount>> Load(const QSqlDatabase& db, int32_t resultId,
                                             QString* engineError) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT Druh, Cislo, Frakce, Pouzito, Dokonceno, Real_Cas, Live_Cas, Kanal_Od, Kanal_Do, "
        "Impulzy, Pozadi, Demo, Data FROM Spektrum WHERE ID_Vysledku = ? ORDER BY Poradi"));
    query.addBindValue(resultId);
    if (!query.exec()) {
        Fail(query, engineError);
        return std::nullopt;
    }
    std::vector<StoredCount> counts;
    while (query.next()) {
        StoredCount count;
        count.kind = query.value(0).toString() == BackgroundKind ? StoredCount::Kind::Background
                                                                 : StoredCount::Kind::Fraction;
        count.number = query.value(1).toInt();
        count.part = query.value(2).toString();
        count.used = query.value(3).toInt() != 0;
        count.completed = query.value(4).toInt() != 0;
        count.realTime = float(query.value(5).toDouble());
        count.liveTime = float(query.value(6).toDouble());
        count.firstChannel = query.value(7).toInt();
        count.lastChannel = query.value(8).toInt();
        count.windowCounts = query.value(9).toInt();
        count.backgroundRate = float(query.value(10).toDouble());
        count.demo = query.value(11).toInt() != 0;
        if (!query.value(12).isNull())
            count.spectrum = Unpack(query.value(12).toByteArray());
        counts.push_back(std::move(count));
    }
    return counts;
}

} // namespace StoredSpectra

/*
 * Delivers batches of a station's outbox entries to the archive, one batch per transaction. When
 * no connection is open, Deliver calls Connect, which sets the session time-outs, reads the
 * archive version, prepares that version's statements and checks that the station name belongs to
 * this account. Send then begins a transaction, checks the version again and asks which entry
 * numbers the archive already holds, and with which fingerprint. It sends the missing entries,
 * built by Statements, in one pipeline that ends with COMMIT. Send's Outcome decides whether
 * Delivered, Lacking or Failed goes out, and whether the batch is tried once more on a new
 * connection.
 */
#include "archivesync/ArchiveForwarder.h"

#include "archivesync/ArchiveSchema.h"
#include "core/AuditAction.h"

#include <QCborValue>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

using Value = ArchiveConnection::Value;
using Statement = ArchiveConnection::Statement;

// A stored value as the archive's column takes it; what cannot be read as that type goes in as
// NULL (an old file may hold anything in any column), so one odd row never stops the delivery.
Value Text(const QCborValue& value) {
    // Doubles are written with 17 significant digits, enough to read back the same double. Bytes
    // go in as they are, and booleans, maps, arrays and missing values become NULL.
    if (value.isString())
        return Value::Text(value.toString().toUtf8());
    if (value.isInteger())
        return Value::Text(QByteArray::number(value.toInteger()));
    if (value.isDouble())
        return Value::Text(QByteArray::number(value.toDouble(), 'g', 17));
    if (value.isByteArray())
        return Value::Text(value.toByteArray());
    return Value::Null();
}

Value Integer(const QCborValue& value) {
    if (value.isInteger())
        return Value::Text(QByteArray::number(value.toInteger()));
    // A double counts only when it is finite, whole and below 9e18, inside the qint64 range: 42.0
    // gives 42, while 42.5 or 1e19 give NULL.
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9e18)
            return Value::Text(QByteArray::number(qint64(number)));
        return Value::Null();
    }
    // A string is trimmed before parsing: " 17 " gives 17, "17a" gives NULL.
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? Value::Text(QByteArray::number(number)) : Value::Null();
    }
    return Value::Null();
}

Value Real(const QCborValue& value) {
    if (value.isInteger())
        return Value::Text(QByteArray::number(value.toInteger()));
    if (value.isDouble())
        return Value::Text(QByteArray::number(value.toDouble(), 'g', 17));
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? Value::Text(QByteArray::number(number, 'g', 17)) : Value::Null();
    }
    return Value::Null();
}

// Both accepted forms come out in one form with milliseconds and no time zone; an empty or
// unreadable text becomes NULL.
Value Timestamp(const QString& text) {
    QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        return Value::Null();
    return Value::Text(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8());
}

Value Number(qint64 number) {
    return Value::Text(QByteArray::number(number));
}

// The row's columns by name, whatever their case in the file.
class Columns {
public:
    // Keys are lowercased, so two keys that differ only in case share one entry and the later one
    // in the map wins. A missing name yields an undefined value, which every helper turns into
    // NULL.
    explicit Columns(const QCborMap& row) {
        for (auto it = row.begin(); it != row.end(); ++it)
            values_.insert(it.key().toString().toLower(), it.value());
    }
    QCborValue operator[](const char* name) const {
        return values_.value(QString::fromLatin1(name).toLower());
    }

private:
    QHash<QString, QCborValue> values_;
};

// Their order is the order of the vysledek statement's parameters: the ten fixed values fill $1 to
// $10 and these eleven rates fill $11 to $21.
const char* const ResultRates[] = {"Spod_1", "Spod_2", "Horn_1", "Horn_2", "Cistota", "Necistota",
                                   "Pozadi", "Par_1",  "Par_2",  "Spod_3", "Horn_3"};

} // namespace

ArchiveForwarder::ArchiveForwarder(Settings settings) : settings_(std::move(settings)) {}

// A trail that carries its own Otisk supplies the fingerprint as it is. Otherwise the fingerprint
// is the hex SHA-256 of the CBOR of the result with its spectra, or of the entry number alone when
// there is no result, so sending the same entry twice gives the same value for Send to compare.
QByteArray ArchiveForwarder::Fingerprint(const Outbox::Entry& entry) {
    const QString hash = entry.trail.value(QStringLiteral("Otisk")).toString();
    if (!hash.isEmpty())
        return hash.toUtf8();
    QCborMap content;
    if (entry.carriesResult && !entry.resultMissing) {
        content.insert(QStringLiteral("Result"), entry.result);
        content.insert(QStringLiteral("Spektrum"), entry.spectra);
    } else {
        content.insert(QStringLiteral("chybi"), entry.number);
    }
    return QCryptographicHash::hash(content.toCborValue().toCbor(), QCryptographicHash::Sha256)
        .toHex();
}

// The outcome is ignored. A rollback that fails on a broken connection closes that connection.
void ArchiveForwarder::RollBack() {
    if (connection_.isOpen())
        connection_.exec("ROLLBACK", settings_.statementTimeoutMs, nullptr);
}

bool ArchiveForwarder::Connect(QString* error, bool* refused) {
    *refused = false;
    if (!connection_.open(settings_.conninfo, settings_.connectTimeoutMs, error))
        return false;
    const int timeout = settings_.statementTimeoutMs;
    // The server gives up on its side too, and drops a transaction we left behind.
    const Statement session{{},
                            "SELECT set_config('statement_timeout', $1, false),"
                            " set_config('idle_in_transaction_session_timeout', $2, false)",
                            {Number(timeout), Number(qint64(timeout) * 2)}};
    if (!connection_.exec(session, timeout, error))
        return false;
    const auto version = connection_.exec(ArchiveSchema::VersionQuery, timeout, error);
    // A version query the server rejects on a live connection counts as refused, and the
    // connection is closed.
    if (!version) {
        if (connection_.isOpen()) {
            *refused = true;
            *error = QStringLiteral("archiv není připraven (tavorin-archive init)");
            connection_.close();
        }
        return false;
    }
    archiveVersion_ = ArchiveSchema::VersionOf(*version);
    // Only the statements of the version just read are prepared, so a later change of version
    // needs a new connection.
    for (const ArchiveSchema::Prepared& statement :
         ArchiveSchema::StationStatements(archiveVersion_)) {
        if (!connection_.prepare(statement.name, statement.sql, timeout, error)) {
            *refused = connection_.isOpen();
            connection_.close();
            return false;
        }
    }
    const QByteArray station = settings_.station.toUtf8();
    std::optional<ArchiveConnection::Rows> owner;
    if (!connection_.exec({"registrace", {}, {Value::Text(station)}}, timeout, error) ||
        !(owner = connection_.exec({"vlastnik", {}, {Value::Text(station)}}, timeout, error))) {
        *refused = connection_.isOpen();
        connection_.close();
        return false;
    }
    // PostgreSQL returns a boolean as the text t or f. Anything but t in the first column of the
    // first row, or no row at all, refuses the station.
    if (owner->empty() || owner->front().front() != QByteArray("t")) {
        *refused = true;
        *error = QStringLiteral("jméno pracoviště „%1“ patří v archivu jinému účtu")
                     .arg(settings_.station);
        connection_.close();
        return false;
    }
    return true;
}

void ArchiveForwarder::Statements(const QByteArray& file, const Outbox::Entry& entry,
                                  std::vector<Statement>* statements) const {
    const Value station = Value::Text(settings_.station.toUtf8());
    const Value fileName = Value::Text(file);
    const Value number = Number(entry.number);
    const Columns trail(entry.trail);
    const bool hasTrail = !entry.trail.isEmpty();
    const bool hasResult = entry.carriesResult && !entry.resultMissing;
    // An entry with an audit trail has kind audit even when it also carries a result; only an
    // entry without a trail counts as a result or as a missing one.
    const char* kind = hasTrail ? "audit" : hasResult ? "vysledek" : "chybi";
    statements->push_back({"zaznam",
                           {},
                           {station, fileName, number, Value::Text(kind),
                            hasTrail ? Integer(trail["Poradi"]) : Value::Null(),
                            Value::Text(Fingerprint(entry)), Value::Text(entry.created.toUtf8())}});
    if (hasTrail) {
        statements->push_back(
            {"audit",
             {},
             {station, fileName, number, Integer(trail["Poradi"]), Text(trail["Cas_UTC"]),
              Text(trail["Cas_Mistni"]), Text(trail["Uzivatel"]), Text(trail["Akce"]),
              Text(trail["Objekt"]), Text(trail["Podrobnosti"]), Text(trail["Otisk"])}});
    }
    if (hasResult) {
        const Columns row(entry.result);
        std::vector<Value> values{station,
                                  fileName,
                                  number,
                                  hasTrail ? Integer(trail["Poradi"]) : Value::Null(),
                                  Integer(row["ID"]),
                                  Timestamp(row["Datum_Mereni"].toString()),
                                  Text(row["Uzivatel_M"]),
                                  Text(row["Nazev_Kitu"]),
                                  Integer(row["Metoda"]),
                                  Text(row["Nuklid"])};
        for (const char* rate : ResultRates)
            values.push_back(Real(row[rate]));
        statements->push_back({"vysledek", {}, std::move(values)});
        // order counts the spectra from 1 and stands in for a missing Poradi: the third spectrum
        // without one gets 3.
        int order = 0;
        for (const QCborValue& item : entry.spectra) {
            const Columns count(item.toMap());
            ++order;
            const QCborValue data = count["Data"];
            std::vector<Value> values{station,
                                      fileName,
                                      number,
                                      count["Poradi"].isNull() || count["Poradi"].isUndefined()
                                          ? Number(order)
                                          : Integer(count["Poradi"]),
                                      Text(count["Druh"]),
                                      Integer(count["Cislo"]),
                                      Text(count["Frakce"]),
                                      Integer(count["Pouzito"]),
                                      Integer(count["Dokonceno"]),
                                      Real(count["Real_Cas"]),
                                      Real(count["Live_Cas"]),
                                      Integer(count["Kanal_Od"]),
                                      Integer(count["Kanal_Do"]),
                                      Integer(count["Impulzy"]),
                                      Real(count["Pozadi"]),
                                      Integer(count["Demo"]),
                                      data.isByteArray() ? Value::Binary(data.toByteArray())
                                                         : Value::Null()};
            // From version 2 on, spektrum was prepared with three more parameters; an older
            // archive gets the shorter list its statement expects.
            if (archiveVersion_ >= 2) {
                values.push_back(Text(count["Zacatek"]));
                values.push_back(Real(count["KeV_Kanal"]));
                values.push_back(Integer(count["MCA"]));
            }
            statements->push_back({"spektrum", {}, std::move(values)});
        }
    }
    // A deletion record also gets a zruseni row. Its details are read as JSON; an unreadable text
    // gives an empty object, and so a NULL ID and a NULL measurement time.
    if (hasTrail && trail["Akce"].toString() == AuditAction::ResultDeleted) {
        const QJsonObject deleted =
            QJsonDocument::fromJson(trail["Podrobnosti"].toString().toUtf8()).object();
        const QJsonValue id = deleted.value(QStringLiteral("ID"));
        statements->push_back({"zruseni",
                               {},
                               {station, fileName, number, Integer(trail["Poradi"]),
                                id.isDouble() ? Integer(QCborValue(id.toDouble()))
                                              : Integer(QCborValue(id.toString())),
                                Timestamp(deleted.value(QStringLiteral("Datum_Mereni")).toString()),
                                Text(trail["Uzivatel"]), Text(trail["Cas_UTC"])}});
    }
}

ArchiveForwarder::Outcome ArchiveForwarder::Send(const ArchiveBatch& batch, qint64* held,
                                                 QString* error) {
    const int timeout = settings_.statementTimeoutMs;
    const QByteArray file = batch.file.toUtf8();
    // Deliver calls this only with at least one entry, so front and back exist.
    const qint64 first = batch.entries.front().number;
    const qint64 last = batch.entries.back().number;
    if (!connection_.exec("BEGIN", timeout, error))
        return Outcome::Broken;
    // An archive upgraded under a running station (tavorin-archive init) has new columns: the
    // batch goes through a new connection that knows them.
    const auto version = connection_.exec(ArchiveSchema::VersionQuery, timeout, error);
    // The version is read again inside the transaction. A change makes the batch Broken, so
    // Deliver closes this connection and may retry through Connect, which prepares the new
    // statements.
    if (!version || ArchiveSchema::VersionOf(*version) != archiveVersion_) {
        if (version)
            *error = QStringLiteral("archiv byl povýšen na novou verzi");
        RollBack();
        return Outcome::Broken;
    }
    // drzi returns pairs of number and fingerprint; rows outside first..last only raise highest.
    const auto rows = connection_.exec(
        {"drzi",
         {},
         {Value::Text(settings_.station.toUtf8()), Value::Text(file), Number(first), Number(last)}},
        timeout, error);
    if (!rows) {
        RollBack();
        return Outcome::Broken;
    }
    // highest stays 0 when the archive holds nothing for the file, so a batch starting at 1 is not
    // lacking, since 0 is not below 0.
    qint64 highest = 0;
    QHash<qint64, QByteArray> present;
    for (const auto& row : *rows) {
        const qint64 number = row[0].value_or(QByteArray()).toLongLong();
        highest = std::max(highest, number);
        if (number >= first && number <= last)
            present.insert(number, row[1].value_or(QByteArray()));
    }
    *held = highest;
    // The archive lacks entries this station marked delivered (it was restored from an older
    // backup): told once, then the station sends them again from there.
    if (highest < first - 1 && lackingTold_.insert({batch.file, highest}).second) {
        RollBack();
        return Outcome::Lacking;
    }
    std::vector<Statement> statements;
    for (const Outbox::Entry& entry : batch.entries) {
        const auto found = present.constFind(entry.number);
        // An entry already held with the same fingerprint is skipped, so a batch whose COMMIT went
        // through but whose reply was lost is not stored twice.
        if (found == present.constEnd()) {
            Statements(file, entry, &statements);
            continue;
        }
        if (*found != Fingerprint(entry)) {
            RollBack();
            *error = QStringLiteral("archiv má pod záznamem č. %1 souboru %2 pracoviště „%3“ jiná "
                                    "data (stejné jméno pracoviště na dvou počítačích, nebo "
                                    "soubor obnovený ze zálohy?)")
                         .arg(entry.number)
                         .arg(batch.file, settings_.station);
            return Outcome::Refused;
        }
    }
    // COMMIT goes in the same pipeline, so all inserts and the commit cost one round trip. If an
    // insert fails, the server skips the COMMIT and RollBack below ends the failed transaction.
    statements.push_back({{}, "COMMIT", {}});
    if (!connection_.pipeline(statements, timeout, error)) {
        // Read before RollBack, whose own failure would close the connection and hide whether the
        // pipeline had already lost it.
        const bool open = connection_.isOpen();
        RollBack();
        // A key taken meanwhile by another delivery is tried again; anything else the server
        // refused would be refused again.
        if (!open || connection_.lastState() == "23505")
            return Outcome::Broken;
        return Outcome::Refused;
    }
    return Outcome::Delivered;
}

void ArchiveForwarder::Deliver(const ArchiveBatch& batch) {
    QString error;
    // An empty batch only checks that a connection can be had, and reports 0 as the last number.
    if (batch.entries.empty()) {
        // Nothing to send: only how the archive stands.
        bool refused = false;
        if (!connection_.isOpen() && !Connect(&error, &refused))
            emit Failed(error, refused);
        else
            emit Delivered(batch.file, 0);
        return;
    }
    // There are at most two attempts. A reused connection that breaks gets one new connection; a
    // break on a new connection stops the loop by setting attempt to 2.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // An abort ends the delivery without any signal.
        if (abort_)
            return;
        // A connection that lay idle may have been dropped meanwhile (a server restart): a
        // failure on it gets one new connection at once.
        const bool reused = connection_.isOpen();
        if (!reused) {
            bool refused = false;
            if (!Connect(&error, &refused)) {
                emit Failed(error, refused);
                return;
            }
        }
        qint64 held = 0;
        switch (Send(batch, &held, &error)) {
        case Outcome::Delivered:
            emit Delivered(batch.file, batch.entries.back().number);
            return;
        case Outcome::Lacking:
            emit Lacking(batch.file, held);
            return;
        case Outcome::Refused:
            emit Failed(error, true);
            return;
        case Outcome::Broken:
            connection_.close();
            if (!reused)
                attempt = 2;
            break;
        }
    }
    // Reached only after Broken outcomes, so the failure is reported as not refused, with the last
    // error text.
    emit Failed(error, false);
}

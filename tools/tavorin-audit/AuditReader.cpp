#include "AuditReader.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace {

const std::string_view ResultStored = "vysledek_ulozen";
const std::string_view ResultDeleted = "vysledek_zrusen";
const std::string_view ResultObject = "Result ID=";
constexpr int ListedIds = 10;

std::string_view Text(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return bytes ? std::string_view(bytes, size_t(sqlite3_column_bytes(statement, column)))
                 : std::string_view();
}

QByteArrayView View(std::string_view text) {
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

// "yyyy-MM-dd HH:mm:ss" of a stored local time, as Datum_Mereni holds it.
std::string LocalSecond(std::string_view localTime) {
    std::string second(localTime.substr(0, 19));
    if (second.size() > 10 && second[10] == 'T')
        second[10] = ' ';
    return second;
}

} // namespace

// What the trail says of each result ID, and which rows the table holds. A result's ID is a
// number; one stored outside the program may be any text, kept apart by its text.
class ResultLedger {
public:
    struct Key {
        bool number = true;
        qint64 id = 0;
        std::string text;
        bool operator<(const Key& other) const {
            return number != other.number ? number : number ? id < other.id : text < other.text;
        }
        QString shown() const {
            return number ? QString::number(id)
                          : QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
    };
    static Key KeyOf(std::string_view text) {
        Key key;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), key.id);
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
            key.number = false;
            key.text = std::string(text);
        }
        return key;
    }

    // An entry of the trail, in the trail's order.
    void Event(std::string_view object, bool stored) {
        if (object.substr(0, ResultObject.size()) != ResultObject)
            return;
        const Key key = KeyOf(object.substr(ResultObject.size()));
        if (key.number)
            events_.push_back({key.id, stored});
        else
            foreignEvents_.push_back({key, stored});
    }
    // A row of Result; `sinceTrail` when it was stored after the trail's first entry.
    void Row(const Key& key, bool sinceTrail) {
        if (key.number)
            rows_.push_back({key.id, sinceTrail});
        else
            foreignRows_.push_back({key, sinceTrail});
    }

    // For each ID, in the trail's order: a store adds a living result, a deletion takes one
    // (a deletion of a row from before the trail takes none). Then the living results are
    // compared with the rows.
    void Settle(AuditReader::Verdict& verdict) {
        // Both lists come in ID order as a rule (IDs grow with time): sorted only when not.
        auto byId = [](const auto& a, const auto& b) { return a.id < b.id; };
        if (!std::is_sorted(events_.begin(), events_.end(), byId))
            std::stable_sort(events_.begin(), events_.end(), byId);
        if (!std::is_sorted(rows_.begin(), rows_.end(), byId))
            std::sort(rows_.begin(), rows_.end(), byId);
        size_t e = 0, r = 0;
        while (e < events_.size() || r < rows_.size()) {
            const qint64 id =
                e < events_.size() && (r >= rows_.size() || events_[e].id <= rows_[r].id)
                    ? events_[e].id
                    : rows_[r].id;
            qint64 living = 0;
            for (; e < events_.size() && events_[e].id == id; ++e)
                living = events_[e].stored ? living + 1 : std::max<qint64>(living - 1, 0);
            qint64 rows = 0, newRows = 0;
            for (; r < rows_.size() && rows_[r].id == id; ++r) {
                ++rows;
                newRows += rows_[r].sinceTrail;
            }
            Compare(verdict, Key{true, id, {}}, living, rows, newRows);
        }
        std::map<Key, std::pair<qint64, std::pair<qint64, qint64>>> foreign;
        for (const auto& [key, stored] : foreignEvents_) {
            qint64& living = foreign[key].first;
            living = stored ? living + 1 : std::max<qint64>(living - 1, 0);
        }
        for (const auto& [key, sinceTrail] : foreignRows_) {
            auto& counts = foreign[key].second;
            ++counts.first;
            counts.second += sinceTrail;
        }
        for (const auto& [key, counts] : foreign)
            Compare(verdict, key, counts.first, counts.second.first, counts.second.second);
    }

private:
    static void Compare(AuditReader::Verdict& verdict, const Key& key, qint64 living, qint64 rows,
                        qint64 newRows) {
        if (newRows > living) {
            verdict.withoutEntry += newRows - living;
            if (verdict.withoutEntryIds.size() < ListedIds)
                verdict.withoutEntryIds << key.shown();
        }
        if (living > rows) {
            verdict.goneWithoutEntry += living - rows;
            if (verdict.goneWithoutEntryIds.size() < ListedIds)
                verdict.goneWithoutEntryIds << key.shown();
        }
    }

    struct NumberEvent {
        qint64 id;
        bool stored;
    };
    struct NumberRow {
        qint64 id;
        bool sinceTrail;
    };
    std::vector<NumberEvent> events_;
    std::vector<NumberRow> rows_;
    std::vector<std::pair<Key, bool>> foreignEvents_;
    std::vector<std::pair<Key, bool>> foreignRows_;

public:
    std::string trailBegan; // the first entry's local second; empty: the trail is empty
};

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
        const std::string_view bytes = Text(statement, column);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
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

bool AuditReader::checkChain(Verdict& verdict, ResultLedger& ledger, QString* error) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql =
        QByteArray("SELECT ") + AuditChain::Columns + " FROM Audit ORDER BY Poradi";
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    AuditChain::Hasher hasher;
    // The previous entry's hash as stored: it is what the next entry's hash covers.
    std::string previous(size_t(AuditChain::HexLength), '0');
    qint64 expected = 1;
    char hex[AuditChain::HexLength];
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ++verdict.entries;
        const qint64 number = sqlite3_column_int64(statement, 0);
        // The stored bytes of each text column exactly as the file holds them.
        const AuditChain::Fields fields = {View(Text(statement, 1)), View(Text(statement, 2)),
                                           View(Text(statement, 3)), View(Text(statement, 4)),
                                           View(Text(statement, 5)), View(Text(statement, 6))};
        const std::string_view hash = Text(statement, 7);
        if (verdict.entries == 1)
            ledger.trailBegan = LocalSecond(Text(statement, 2));
        const std::string_view action = Text(statement, 4);
        if (action == ResultStored || action == ResultDeleted)
            ledger.Event(Text(statement, 5), action == ResultStored);
        if (verdict.intact) {
            if (number != expected) {
                verdict.intact = false;
                verdict.brokenAt = number;
                verdict.reason = number > expected
                                     ? QStringLiteral("chybí záznam č. %1").arg(expected)
                                     : QStringLiteral("číslo záznamu se opakuje");
            } else if (!hasher.Hash(View(previous), number, fields, hex) ||
                       hash != std::string_view(hex, sizeof hex)) {
                verdict.intact = false;
                verdict.brokenAt = number;
                verdict.reason = QStringLiteral("otisk nesouhlasí: záznam byl změněn, vložen, "
                                                "nebo chybí záznam před ním");
            }
        }
        previous.assign(hash);
        expected = number + 1;
    }
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    verdict.lastHash = QString::fromLatin1(previous.data(), qsizetype(previous.size()));
    if (verdict.entries == 0)
        verdict.lastHash.clear();
    return rc == SQLITE_DONE;
}

bool AuditReader::checkResults(Verdict& verdict, ResultLedger& ledger, QString* error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT ID, Datum_Mereni FROM Result", -1, &statement, nullptr) !=
        SQLITE_OK) {
        // A file without the table Result (kit.mdb) has no results to account for.
        const bool noTable = sqlite3_errcode(db_) == SQLITE_ERROR &&
                             std::strstr(sqlite3_errmsg(db_), "no such table") != nullptr;
        if (!noTable)
            *error = QString::fromUtf8(sqlite3_errmsg(db_));
        return noTable;
    }
    verdict.holdsResults = true;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ResultLedger::Key key;
        if (sqlite3_column_type(statement, 0) == SQLITE_INTEGER) {
            key.id = sqlite3_column_int64(statement, 0);
        } else {
            key.number = false;
            key.text = std::string(Text(statement, 0));
        }
        // A row stored before the trail's first entry (an older file upgraded) has no entry. An
        // emptied trail has no beginning: every row must then be accounted for.
        // A row without a readable date must be accounted for too.
        const std::string_view when = Text(statement, 1);
        const bool dated = when.size() >= 19 && when[4] == '-' && when[7] == '-';
        const bool sinceTrail =
            ledger.trailBegan.empty() || !dated || when.substr(0, 19) >= ledger.trailBegan;
        ledger.Row(key, sinceTrail);
    }
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return false;
    ledger.Settle(verdict);
    return true;
}

std::optional<AuditReader::Verdict> AuditReader::verify(QString* error) {
    Verdict verdict;
    ResultLedger ledger;
    // One read transaction: the trail and the rows are seen at the same moment.
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    const bool read = checkChain(verdict, ledger, error) && checkResults(verdict, ledger, error);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (!read)
        return std::nullopt;
    return verdict;
}

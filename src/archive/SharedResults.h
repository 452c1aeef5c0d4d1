#pragma once

#include "archive/ResultsQuery.h"
#include "records/StoredSpectra.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

// The results of every station in the shared archive, as the results list reads them. Every call
// returns at once: the archive is read off the screen's thread, and the answer comes later, on the
// screen's thread, to the callback (not at all once its context object is gone). The archive is
// only read, never written, from here.
class SharedResults {
public:
    virtual ~SharedResults() = default;

    // An archived result: the station it was stored at, the file and the number of the record that
    // brought it (unique in the archive).
    struct Key {
        QString station;
        QString file;
        qint64 entry = 0;
        bool operator==(const Key&) const = default;
    };
    struct Row {
        Key key;
        // The columns of Result in the list's order (ResultsGridModel::ColumnNames), typed as
        // SQLite gives them, so that the list, the result windows and the report read them as
        // they read a row of Results.mdb.
        QVariantList values;
        bool deleted = false; // "Zruš" at its station: the row stays in the archive, marked
        QString deletedBy;
        QDateTime deletedAt; // UTC; invalid when unknown
    };

    template <typename T> struct Answer {
        std::optional<T> value; // none: not read
        QString error;          // why, in Czech
    };
    using RowsAnswer = std::function<void(const Answer<std::vector<Row>>&)>;
    using CountAnswer = std::function<void(const Answer<qint64>&)>;
    using CountsAnswer = std::function<void(const Answer<std::vector<StoredCount>>&)>;

    // This station's name in the archive.
    virtual QString station() const = 0;

    // A number for a new selection, for the calls below.
    virtual quint64 NewSelection() = 0;
    // A selection no longer wanted: what it still waits for is not read (its answers come back
    // with nothing and no error).
    virtual void Forget(quint64 selection) = 0;
    // Rows [offset, offset + limit) of the selection in the list's order (limit < 0: all from
    // offset); total, when known, lets the end of a long selection be read from its end.
    virtual void ReadRows(quint64 selection, const ResultsQuery& query, qint64 offset, int limit,
                          qint64 total, QObject* context, RowsAnswer answer) = 0;
    virtual void CountRows(quint64 selection, const ResultsQuery& query, QObject* context,
                           CountAnswer answer) = 0;
    // The counts (spectra) behind an archived result, held to what a station stores as
    // StoredSpectra::Load holds them.
    virtual void ReadCounts(const Key& key, QObject* context, CountsAnswer answer) = 0;
};

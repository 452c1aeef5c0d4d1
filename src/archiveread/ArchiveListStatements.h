#pragma once

#include "archive/ResultsQuery.h"
#include "archive/SharedResults.h"
#include "archivesync/ArchiveConnection.h"

#include <QByteArray>

#include <optional>
#include <vector>

// The statements that read the shared archive for the results list, built from the list's own
// selection (ResultsQuery): the same range and kits, in the same order (time, then the order in
// which each station stored them), every value a bound parameter; and the archive's text answers
// taken back as the values a station's Results.mdb gives.
namespace ArchiveListStatements {

struct Built {
    ArchiveConnection::Statement statement;
    bool reversed = false; // the rows come from the selection's end: the answer is turned round
    bool empty = false;    // nothing to read
};

// Rows [offset, offset + limit) of the selection (limit < 0: to its end). With the total known,
// rows in the second half are read backwards from the end, so that the index leads straight to
// them as it does to the first rows.
Built Rows(const ResultsQuery& query, qint64 offset, int limit, qint64 total);
Built Count(const ResultsQuery& query);
// The counts behind an archived result, in the columns StoredSpectra::CountFromValues takes
// (those an archive of schema version 1 lacks as nulls).
Built Counts(const SharedResults::Key& key, int archiveVersion);

// One row of an answer of Rows as the list takes it; nothing for a row it cannot read.
std::optional<SharedResults::Row> RowOf(const std::vector<std::optional<QByteArray>>& values);
// The answer of Counts, each row typed as SQLite gives a count's columns.
std::vector<QVariantList> CountValues(const ArchiveConnection::Rows& rows);

} // namespace ArchiveListStatements

#pragma once

#include "archive/ResultsQuery.h"

class Database;
struct Services;

// "Export" of the results panel: the results the list shows (its selection, in its order) into
// EXPORT/ of the program folder as CSV and JSON, named by the time of the export; a prompt then
// names both files, a message box says why when they could not be written.
namespace ListedResultsExport {

void ExportListed(Services& services, Database& data2, const ResultsQuery& listed);

} // namespace ListedResultsExport

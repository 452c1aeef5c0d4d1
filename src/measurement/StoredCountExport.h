#pragma once

#include "records/StoredSpectra.h"
#include "spectrum/SpectrumOpenFormats.h"

struct ResultRecord;
struct Services;

// One count of a stored result ("Spektra") in the open formats: SPEKTRA/VYS_<ID>_<n>.N42 and
// .SPE. A count stored before the start and the calibration were kept takes the result's time
// as its start and no calibration, and the files say so.
namespace StoredCountExport {

// station: the station of a result read from the shared archive, which the files name; empty
// for this station's own results (the files name this computer).
SpectrumOpenFormats::Spectrum SpectrumOf(const StoredCount& count, const ResultRecord& result,
                                         int position, int total, const QString& program,
                                         const QString& station = QString());

// VYS_<ID>_<n>, or VYS_<station>_<ID>_<n> for another station's result (letters and digits of
// its name, the rest as "_"), so that it never takes the name of this station's result.
QString BaseName(const ResultRecord& result, int position, const QString& station = QString());

// Writes the files and tells the worker their names (or why they could not be written).
void Save(Services& services, const ResultRecord& result, const StoredCount& count, int position,
          int total, const QString& station = QString());

} // namespace StoredCountExport

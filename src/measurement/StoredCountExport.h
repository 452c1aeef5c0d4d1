#pragma once

#include "records/StoredSpectra.h"
#include "spectrum/SpectrumOpenFormats.h"

struct ResultRecord;
struct Services;

// One count of a stored result ("Spektra") in the open formats: SPEKTRA/VYS_<ID>_<n>.N42 and
// .SPE. A count stored before the start and the calibration were kept takes the result's time
// as its start and no calibration, and the files say so.
namespace StoredCountExport {

SpectrumOpenFormats::Spectrum SpectrumOf(const StoredCount& count, const ResultRecord& result,
                                         int position, int total, const QString& program);

QString BaseName(const ResultRecord& result, int position);

// Writes the files and tells the worker their names (or why they could not be written).
void Save(Services& services, const ResultRecord& result, const StoredCount& count, int position,
          int total);

} // namespace StoredCountExport

#pragma once

#include "core/AppState.h"
#include "measurement/PurityComputation.h"
#include "methods/MethodCatalogue.h"
#include "records/StoredSpectra.h"
#include "spectrum/PlotMath.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// "Přepočítat" of a stored result: the rates, the background and the purity computed again from
// the result's stored spectra by the same functions the measurement uses (PartRate,
// BackgroundRate, Evaluate), compared with the stored row value for value, in single precision
// as stored. Each count is counted in the window it was counted in then (its stored channels).
namespace StoredRecomputation {

QString SlotName(MethodCatalogue::RateSlot slot);
std::optional<MethodCatalogue::RateSlot> SlotFromName(const QString& name);

struct Outcome {
    bool hasCounts = false; // a result stored before the spectra were kept has none
    bool agrees = false;
    MethodCatalogue::Rates rates; // recomputed
    float background = 0;         // recomputed from the background counts, or the stored one
    bool backgroundFromCounts = false;
    PurityComputation::Evaluation evaluation; // of the recomputed rates
    QStringList differences;                  // what disagrees, in the worker's words
    QString report;                           // the whole answer, several lines
};

// The frame a stored count is drawn with: its own scale, and the window it was counted in.
PlotMath::PlotFrame FrameOf(const StoredCount& count);
// One line about a count for the spectra window: what it was, its times, window and counts.
QString Describe(const StoredCount& count, int position, int total,
                 const QLocale& locale = QLocale());

Outcome Recompute(const ResultRecord& row, const std::vector<StoredCount>& counts,
                  const QLocale& locale = QLocale());

} // namespace StoredRecomputation

#pragma once

#include "qc/QcTrend.h"
#include "records/CheckTable.h"
#include "spectrum/PlotMath.h"

#include <QString>
#include <QStringList>

// The screens of the detector's checks as their flow sees them: the service panel a check counts
// on, the check's outcome and the trend screen. The widgets implement it (qc/ui/QcModule);
// tests script it.
class QcView {
public:
    virtual ~QcView() = default;

    // While a check counts or a report prints: the tool bar, the instrument switch and every
    // button of the service panel, its own "Stop" too (a check's count ends by the counting
    // window's "STOP").
    virtual void SetLocked(bool locked) = 0;
    // A reading of a check's count: the service plot (ShownSpectrum) with the check's window,
    // and the panel's time and counts labels.
    virtual void ShowReading(const PlotMath::PlotFrame& frame, const QString& timeText,
                             const QString& countsText) = 0;
    // The check's values and verdicts, and what could not be judged; modal until "Ok".
    virtual void ShowOutcome(const CheckRow& row, const QStringList& problems) = 0;
    // The trend screen over the service panel, with the data it draws.
    virtual void ShowTrend(const TrendData& data) = 0;
};

/*
 * Extends the service panel's count display for the repeat screen. After the base class shows each
 * reading, the repeat view's first status label gets the real and live time, each with one
 * decimal, and its second label gets the window and total counts.
 */
#include "repeat/RepeatCountTarget.h"

#include "core/NumberText.h"
#include "repeat/RepeatView.h"

RepeatCountTarget::RepeatCountTarget(const AppState& state, AcquisitionView& service,
                                     RepeatView& view)
    : ServiceCountTarget(state, service), view_(view) {}

QString RepeatCountTarget::TimeLabel(float realTime, float liveTime) {
    return QStringLiteral("Čas : ") + NumberText::Format(realTime, QStringLiteral("#0.0")) +
           QStringLiteral(" / ") + NumberText::Format(liveTime, QStringLiteral("#0.0"));
}

void RepeatCountTarget::ShowReading(const CountReading& reading, bool finalRead) {
    ServiceCountTarget::ShowReading(reading, finalRead);
    view_.SetStatusLabel(0, TimeLabel(reading.RealTime, reading.LiveTime));
    view_.SetStatusLabel(
        1, AcquisitionCycle::CountsLabel(reading.PeakWindowCounts(), reading.TotalCounts));
}

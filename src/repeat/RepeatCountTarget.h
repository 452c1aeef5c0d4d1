#pragma once

#include "spectrum/AcquisitionCycle.h"

class RepeatView;

// Each count of a repeated measurement: the service panel's plot and labels, whose nuclide
// window is counted, and the two labels of Frm_opak, Label2(0) "Čas : " and Label2(1) "N[Imp] = ".
// A stop of the series lets the count run to its end, so the target never asks the cycle to stop.
class RepeatCountTarget final : public ServiceCountTarget {
public:
    RepeatCountTarget(const AppState& state, AcquisitionView& service, RepeatView& view);

    void ShowReading(const CountReading& reading, bool finalRead) override;

    static QString TimeLabel(float realTime, float liveTime);

private:
    RepeatView& view_;
};

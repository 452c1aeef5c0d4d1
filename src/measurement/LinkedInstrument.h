#pragma once

#include "measurement/MeasurementInstrument.h"

class McaLink;

// The kit measurement's instrument: the program's one MCA link.
class LinkedInstrument final : public MeasurementInstrument {
public:
    explicit LinkedInstrument(McaLink& link) : link_(link) {}

    bool SendMcaCommand(const QString& name) override;
    bool SimulateSpectrum() override;

private:
    McaLink& link_;
};

/*
 * Passes the kit measurement's two instrument calls unchanged to the held McaLink.
 */
#include "measurement/LinkedInstrument.h"

#include "instrument/McaLink.h"

bool LinkedInstrument::SendMcaCommand(const QString& name) {
    return link_.SendMcaCommand(name);
}

bool LinkedInstrument::SimulateSpectrum() {
    return link_.SimulateSpectrum();
}

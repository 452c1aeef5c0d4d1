#pragma once

#include <QString>

// What a kit count needs of the instrument link: the commands and, in the demonstration build,
// the simulated spectrum. The program hands it the McaLink (LinkedInstrument); tests script it.
class MeasurementInstrument {
public:
    virtual ~MeasurementInstrument() = default;

    // True when a complete reply arrived (always in the demonstration build); the reply is
    // parsed into the instrument state.
    virtual bool SendMcaCommand(const QString& name) = 0;
    // Demonstration build: adds a scaled copy of the stored spectrum to RxSpectrum.
    virtual bool SimulateSpectrum() = 0;
};

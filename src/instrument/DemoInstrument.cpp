#include "instrument/DemoInstrument.h"

#include "core/AppState.h"

DemoInstrument::DemoInstrument(QString programFolder, std::mt19937::result_type seed)
    : programFolder_(std::move(programFolder)), random_(seed) {}

bool DemoInstrument::SimulateSpectrum(InstrumentState& state) {
    (void)state;
    return false;
}

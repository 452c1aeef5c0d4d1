#pragma once

#include "core/AppState.h"

#include <QString>

#include <vector>

// The kit a measurement is made of, as the kit register hands it over with "Start": the Kit row
// (method code, nuclide, limits) and the texts the measurement panel shows and the result row
// keeps. The register fills the panel's labels from the same texts; the measurement reads no
// label back.
struct MeasurementKit {
    KitRecord kit;
    QString kitName;     // Label3(0): one space, then Nazev_Kitu; stored as the result's Nazev_Kitu
    QString nuclideName; // Label3(2): one space, then the nuclide's name ("?" if not in the table)
    QString methodName;  // Label5: the method's name ("?" for a code without a method)

    static MeasurementKit From(const KitRecord& kit, const std::vector<NuclideRecord>& nuclides);
};

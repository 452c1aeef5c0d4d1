/*
 * Builds the kit a measurement runs on from a Kit row and the nuclide table. It copies the row and
 * prepares the kit, nuclide and method texts that the panel shows and the result keeps.
 */
#include "measurement/MeasurementKit.h"

#include "methods/MethodCatalogue.h"

MeasurementKit MeasurementKit::From(const KitRecord& kit,
                                    const std::vector<NuclideRecord>& nuclides) {
    const QString unknown = QStringLiteral("?");
    const int position = kit.Nuklid;
    MeasurementKit m;
    m.kit = kit;
    m.kitName = QStringLiteral(" ") + kit.Nazev_Kitu;
    // A nuclide index at or past the table's end gives "?".
    m.nuclideName = QStringLiteral(" ") +
                    (position < int(nuclides.size()) ? nuclides[size_t(position)].Name : unknown);
    m.methodName = MethodCatalogue::IsMeasurable(kit.Metoda)
                       ? MethodCatalogue::MethodName(kit.Metoda)
                       : unknown;
    return m;
}

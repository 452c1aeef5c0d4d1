#pragma once

#include <random>
#include <string>
#include <vector>

// A NaI scintillation detector's response to a gamma source, per channel, for the MCA simulator
// and for the stored spectrum of the demonstration build. Plausible rather than exact: for each
// line a photopeak widening with energy, a Compton continuum up to its edge, a backscatter hump,
// scatter from the sample between that hump and the photopeak,
// and a low-energy room background.
namespace SpectrumModel {

constexpr int Channels = 1024;

struct GammaLine {
    double energyKeV;
    double yield; // photons per decay
};

struct Nuclide {
    std::string name;
    std::vector<GammaLine> lines;
};

// The nuclides of the sample NUKLIDY.DAT plus Co-57; nullptr for an unknown name.
const Nuclide* FindNuclide(const std::string& name);
std::vector<std::string> NuclideNames();

// Full width at half maximum of the photopeak, keV (about 11 % at 140 keV, 7 % at 662 keV).
double Fwhm(double energyKeV);

// Expected counts per second in channels 0..Channels (index = channel), for a source seen with
// sourceCps counts per second in the whole spectrum and a room background of backgroundCps.
// Channel c collects the energies around c * kevPerChannel.
std::vector<double> ExpectedRates(const Nuclide* source, double sourceCps, double backgroundCps,
                                  double kevPerChannel);

// Adds a Poisson-distributed count for `seconds` of the given rates to each channel.
void Accumulate(std::vector<long long>& spectrum, const std::vector<double>& rates, double seconds,
                std::mt19937_64& random);

} // namespace SpectrumModel

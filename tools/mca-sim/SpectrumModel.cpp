/*
 * Models the expected count rate per channel and draws counts from it. ExpectedRates sums, over
 * each gamma line of a nuclide, a Gaussian photopeak, a Compton continuum ending smoothly at the
 * Compton edge, a backscatter hump and a scatter plateau; it scales the total to sourceCps, then
 * adds a falling background scaled to backgroundCps. Accumulate adds Poisson counts for a given
 * time to each channel. FindNuclide and NuclideNames read one fixed table.
 */
#include "SpectrumModel.h"

#include <algorithm>
#include <cmath>

namespace SpectrumModel {

namespace {

// Yields may add up to more than 1; only their shares are used, since ExpectedRates divides by
// their sum.
const std::vector<Nuclide>& table() {
    static const std::vector<Nuclide> nuclides = {
        {"Tc-99m", {{140.5, 0.89}, {18.4, 0.06}}},
        {"I-131", {{364.5, 0.815}, {637.0, 0.072}, {284.3, 0.061}, {80.2, 0.026}, {29.8, 0.04}}},
        {"In-111", {{171.3, 0.906}, {245.4, 0.941}, {23.2, 0.7}}},
        {"Ga-67", {{93.3, 0.39}, {184.6, 0.21}, {300.2, 0.17}, {393.5, 0.046}}},
        {"Tl-201", {{70.8, 0.46}, {80.3, 0.2}, {167.4, 0.10}, {135.3, 0.026}}},
        {"F-18", {{511.0, 1.94}}},
        {"I-123", {{159.0, 0.83}, {27.4, 0.7}}},
        {"Lu-177", {{208.4, 0.11}, {112.9, 0.064}, {55.0, 0.04}}},
        {"Cs-137", {{661.7, 0.851}, {32.0, 0.07}}},
        {"Co-57", {{122.1, 0.856}, {136.5, 0.107}}},
    };
    return nuclides;
}

constexpr double ElectronRestKeV = 511.0;

double gaussian(double x, double mean, double sigma) {
    const double z = (x - mean) / sigma;
    return std::exp(-0.5 * z * z) / (sigma * std::sqrt(2.0 * M_PI));
}

// Share of the detected events of a line that land in its photopeak (falls with energy).
double photoFraction(double e) {
    // 300 keV gives 0.5; 140.5 keV gives 1/(1 + 0.32), about 0.76.
    return 1.0 / (1.0 + std::pow(e / 300.0, 1.5));
}

} // namespace

const Nuclide* FindNuclide(const std::string& name) {
    // Case-insensitive: "cs-137" finds Cs-137; the pointer refers to the static table and stays
    // valid.
    for (const Nuclide& n : table()) {
        if (n.name.size() != name.size())
            continue;
        if (std::equal(n.name.begin(), n.name.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return &n;
    }
    return nullptr;
}

std::vector<std::string> NuclideNames() {
    std::vector<std::string> names;
    for (const Nuclide& n : table())
        names.push_back(n.name);
    return names;
}

double Fwhm(double energyKeV) {
    // E.g. 662 keV gives about 46 keV; energies below 1 keV are taken as 1.
    return 0.488 * std::pow(std::max(energyKeV, 1.0), 0.7);
}

std::vector<double> ExpectedRates(const Nuclide* source, double sourceCps, double backgroundCps,
                                  double kevPerChannel) {
    std::vector<double> density(Channels + 1, 0.0); // per keV, shape only
    std::vector<double> rates(Channels + 1, 0.0);
    auto energyOf = [&](int c) { return c * kevPerChannel; };

    if (source && sourceCps > 0.0) {
        double yieldSum = 0.0;
        for (const GammaLine& line : source->lines)
            yieldSum += line.yield;
        for (const GammaLine& line : source->lines) {
            const double e0 = line.energyKeV;
            const double weight = line.yield / yieldSum;
            const double pf = photoFraction(e0);
            // 2.3548 turns a FWHM into a Gaussian sigma.
            const double sigma = Fwhm(e0) / 2.3548;
            const double ratio = 2.0 * e0 / ElectronRestKeV;
            // For 661.7 keV, ratio 2.59 puts the edge near 477 keV and the backscatter near 184
            // keV.
            const double edge = e0 * ratio / (1.0 + ratio);
            const double backscatter = e0 / (1.0 + ratio);
            const double edgeSigma = Fwhm(edge) / 2.3548;
            // Normalisation of the continuum 1 + (e / edge)^2 over 0..edge.
            const double continuumArea = edge * (1.0 + 1.0 / 3.0);
            for (int c = 1; c <= Channels; ++c) {
                const double e = energyOf(c);
                double d = pf * gaussian(e, e0, sigma);
                const double smoothEdge =
                    0.5 * std::erfc((e - edge) / (std::sqrt(2.0) * edgeSigma));
                d +=
                    (1.0 - pf) * 0.9 * (1.0 + (e / edge) * (e / edge)) / continuumArea * smoothEdge;
                d += (1.0 - pf) * 0.1 * gaussian(e, backscatter, 2.0 * Fwhm(backscatter) / 2.3548);
                // Photons scattered on their way through the sample and its surroundings fill
                // the region between the backscatter hump and the photopeak.
                const double top = 0.5 * std::erfc((e - e0) / (std::sqrt(2.0) * sigma));
                const double bottom = 0.5 * std::erfc((backscatter - e) / (std::sqrt(2.0) * sigma));
                // The plateau's height is spread over the span from backscatter to photopeak.
                d += 0.06 * top * bottom / (e0 - backscatter);
                density[size_t(c)] += weight * d;
            }
        }
        // Scaling by the sum over channels 1..Channels makes the source rates add up to sourceCps,
        // however much of the shape lies past the last channel.
        double total = 0.0;
        for (int c = 1; c <= Channels; ++c)
            total += density[size_t(c)];
        if (total > 0.0)
            for (int c = 1; c <= Channels; ++c)
                rates[size_t(c)] = sourceCps * density[size_t(c)] / total;
    }

    if (backgroundCps > 0.0) {
        std::vector<double> background(Channels + 1, 0.0);
        double total = 0.0;
        for (int c = 1; c <= Channels; ++c) {
            const double e = energyOf(c);
            // 80% falls off with a 90 keV scale, 20% is flat; the sum is scaled to backgroundCps
            // below.
            background[size_t(c)] = 0.8 * std::exp(-e / 90.0) / 90.0 + 0.2 / 1500.0;
            total += background[size_t(c)];
        }
        for (int c = 1; c <= Channels; ++c)
            rates[size_t(c)] += backgroundCps * background[size_t(c)] / total;
    }
    return rates;
}

void Accumulate(std::vector<long long>& spectrum, const std::vector<double>& rates, double seconds,
                std::mt19937_64& random) {
    // Grows the spectrum to the rates' size; counts already in it are kept.
    spectrum.resize(rates.size(), 0);
    for (size_t c = 0; c < rates.size(); ++c) {
        const double mean = rates[c] * seconds;
        // Channels at zero rate, such as those cut by the discriminators, draw no random number.
        if (mean <= 0.0)
            continue;
        std::poisson_distribution<long long> poisson(mean);
        spectrum[c] += poisson(random);
    }
}

} // namespace SpectrumModel

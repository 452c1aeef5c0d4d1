// Writes test.spk, the stored spectrum that the demonstration build replays: a Tc-99m source
// counted for 20 s at 1 keV per channel (photopeak at channel 140), with Poisson noise from a
// fixed seed so every build writes the same file. With --check-source or --background it writes
// the spectra of a check of the detector instead: the Cs-137 check source (cs137.spk) or the
// room background alone (pozadi.spk), each counted for an hour at the gain that puts 661.59 keV
// on channel 662 (PeakCentre of the sample MCA.CFG), so that their rates are smooth.
//
// Layout (little-endian): int16 channel count, int32 counting time in s (not read back),
// then int32 counts of channels 0..1024.

#include "SpectrumModel.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>

namespace {

void put(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xFF));
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (!(argc == 2 || (argc == 3 && (mode == "--check-source" || mode == "--background")))) {
        std::cerr << "usage: make-test-spectrum [--check-source | --background] OUTPUT\n";
        return 2;
    }
    const char* output = argv[argc - 1];
    int seconds = 20;
    std::vector<double> rates;
    std::mt19937_64 random(99);
    if (mode.empty()) {
        rates =
            SpectrumModel::ExpectedRates(SpectrumModel::FindNuclide("Tc-99m"), 5000.0, 4.0, 1.0);
    } else {
        constexpr double kevPerChannel = 661.59 / 662.0;
        seconds = 3600;
        rates = SpectrumModel::ExpectedRates(
            mode == "--check-source" ? SpectrumModel::FindNuclide("Cs-137") : nullptr, 2000.0, 4.0,
            kevPerChannel);
        random.seed(mode == "--check-source" ? 137 : 4);
    }
    std::vector<long long> counts;
    SpectrumModel::Accumulate(counts, rates, seconds, random);

    const std::string path = std::string(output) + ".part";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        put(out, SpectrumModel::Channels, 2);
        put(out, seconds, 4);
        put(out, 0, 4); // channel 0
        for (int c = 1; c <= SpectrumModel::Channels; ++c)
            put(out, uint32_t(counts[size_t(c)]), 4);
        if (!out) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }
    if (std::rename(path.c_str(), output) != 0) {
        std::perror(output);
        return 1;
    }
    return 0;
}

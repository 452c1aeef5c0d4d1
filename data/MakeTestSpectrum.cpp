// Writes test.spk, the stored spectrum that the demonstration build replays: a Tc-99m source
// counted for 20 s at 1 keV per channel (photopeak at channel 140), with Poisson noise from a
// fixed seed so every build writes the same file.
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
    if (argc != 2) {
        std::cerr << "usage: make-test-spectrum OUTPUT\n";
        return 2;
    }
    constexpr int seconds = 20;
    const std::vector<double> rates =
        SpectrumModel::ExpectedRates(SpectrumModel::FindNuclide("Tc-99m"), 5000.0, 4.0, 1.0);
    std::mt19937_64 random(99);
    std::vector<long long> counts;
    SpectrumModel::Accumulate(counts, rates, seconds, random);

    const std::string path = std::string(argv[1]) + ".part";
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
    if (std::rename(path.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}

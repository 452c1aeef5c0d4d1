#include "qc/PeakAnalysis.h"

#include "SpectrumModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double SigmaToFwhm = 2.0 * 1.1774100225154747; // FWHM of a Gaussian in sigmas

// A Gaussian peak on a straight continuum, channels 0..1024, rounded to whole counts, with
// Poisson noise from a fixed seed when asked.
std::vector<int32_t> Spectrum(double centre, double sigma, double height, double continuum,
                              double slope, bool noise = false, unsigned seed = 1) {
    std::vector<int32_t> s(PlotMath::Channels + 1, 0);
    std::mt19937_64 random(seed);
    for (int c = 1; c <= PlotMath::Channels; ++c) {
        const double z = (c - centre) / sigma;
        const double mean =
            std::max(0.0, continuum + slope * (c - centre)) + height * std::exp(-0.5 * z * z);
        if (noise) {
            std::poisson_distribution<int32_t> poisson(mean);
            s[size_t(c)] = mean > 0 ? poisson(random) : 0;
        } else {
            s[size_t(c)] = int32_t(std::lround(mean));
        }
    }
    return s;
}

} // namespace

TEST(PeakAnalysisTest, AGaussianOnAContinuumGivesItsCentreAndWidth) {
    const struct {
        double centre, sigma, height, continuum, slope;
        bool noise;
        double centroidTolerance, widthTolerance; // channels, share of the width
    } cases[] = {
        {662.0, 19.5, 5000, 100, 0, false, 0.02, 0.003},    // 1 keV per channel
        {600.3, 18.0, 5000, 200, -0.1, false, 0.02, 0.003}, // falling continuum
        {300.45, 9.0, 2000, 500, -0.5, false, 0.05, 0.005}, // higher gain, steeper
        {150.7, 3.0, 800, 20, 0.05, false, 0.05, 0.01},     // few channels across
        {662.0, 19.5, 5000, 100, 0, true, 0.3, 0.02},       // counted: Poisson noise
        {400.2, 12.0, 1500, 300, -0.3, true, 0.4, 0.03},
    };
    for (const auto& c : cases) {
        const auto s = Spectrum(c.centre, c.sigma, c.height, c.continuum, c.slope, c.noise);
        const PeakAnalysis::Peak peak =
            PeakAnalysis::Find(s, {int(c.centre) - 150, int(c.centre) + 150});
        ASSERT_TRUE(peak.found) << c.centre << " " << peak.problem.toStdString();
        EXPECT_NEAR(peak.centroid, c.centre, c.centroidTolerance) << c.centre;
        EXPECT_NEAR(peak.fwhm / (SigmaToFwhm * c.sigma), 1.0, c.widthTolerance) << c.centre;
        EXPECT_NEAR(peak.height / c.height, 1.0, c.noise ? 0.03 : 0.005) << c.centre;
        const double area = c.height * c.sigma * std::sqrt(2.0 * M_PI);
        EXPECT_NEAR(peak.netArea / area, 1.0, c.noise ? 0.03 : 0.01) << c.centre;
        EXPECT_LT(peak.first, c.centre - 2 * c.sigma);
        EXPECT_GT(peak.last, c.centre + 2 * c.sigma);
    }
}

TEST(PeakAnalysisTest, NoPeakOrOneLostInTheNoiseIsSaid) {
    const std::vector<int32_t> empty(PlotMath::Channels + 1, 0);
    EXPECT_FALSE(PeakAnalysis::Find(empty, {500, 800}).found);
    EXPECT_EQ(PeakAnalysis::Find(empty, {500, 800}).problem, QStringLiteral("Pík nebyl nalezen."));

    const auto flat = Spectrum(650, 20, 0, 1000, 0, true, 7);
    EXPECT_FALSE(PeakAnalysis::Find(flat, {500, 800}).found);

    const auto weak = Spectrum(650, 20, 60, 1000, 0, false);
    const PeakAnalysis::Peak peak = PeakAnalysis::Find(weak, {500, 800});
    EXPECT_FALSE(peak.found);
    EXPECT_EQ(peak.problem, QStringLiteral("Pík je příliš slabý."));

    // Cut off by the end of the spectrum: no width can be measured.
    const auto cut = Spectrum(1020, 20, 5000, 10, 0);
    EXPECT_FALSE(PeakAnalysis::Find(cut, {900, 1024}).found);
    // The search range lies outside the spectrum.
    EXPECT_FALSE(PeakAnalysis::Find(Spectrum(500, 10, 1000, 0, 0), {1100, 1300}).found);
}

TEST(PeakAnalysisTest, APeakDriftedOutOfItsWindowIsStillFound) {
    const PlotMath::ChannelRange window{596, 728};
    EXPECT_EQ(PeakAnalysis::SearchRange(window).first, 530);
    EXPECT_EQ(PeakAnalysis::SearchRange(window).last, 794);
    EXPECT_EQ(PeakAnalysis::SearchRange({10, 1000}).first, 1);
    EXPECT_EQ(PeakAnalysis::SearchRange({10, 1000}).last, 1024);
    const auto s = Spectrum(760, 20, 4000, 50, 0);
    const PeakAnalysis::Peak peak = PeakAnalysis::Find(s, PeakAnalysis::SearchRange(window));
    ASSERT_TRUE(peak.found);
    EXPECT_NEAR(peak.centroid, 760, 0.05);
}

// The simulator's NaI detector: a Cs-137 photopeak with its Compton continuum, backscatter and
// the scatter step under the peak, at several gains.
TEST(PeakAnalysisTest, TheSimulatorsCs137PeakHasTheModelsEnergyAndResolution) {
    const SpectrumModel::Nuclide* cs137 = SpectrumModel::FindNuclide("Cs-137");
    ASSERT_NE(cs137, nullptr);
    const double lineKev = cs137->lines.front().energyKeV;
    for (int peakCentre : {662, 512, 400, 800}) {
        const double kevPerChannel = 661.59 / peakCentre;
        const auto rates = SpectrumModel::ExpectedRates(cs137, 2000.0, 3.0, kevPerChannel);
        std::mt19937_64 random{uint64_t(peakCentre)};
        std::vector<long long> counts;
        SpectrumModel::Accumulate(counts, rates, 60.0, random);
        const std::vector<int32_t> s(counts.begin(), counts.end());
        const PlotMath::EnergyWindow w = PlotMath::WindowFor(596, 728, peakCentre, 661.59);
        const PeakAnalysis::Peak peak =
            PeakAnalysis::Find(s, PeakAnalysis::SearchRange({w.Low, w.High}));
        ASSERT_TRUE(peak.found) << peakCentre;
        EXPECT_NEAR(peak.centroid * kevPerChannel, lineKev, 1.0) << peakCentre;
        // A minute's count: the noise of the flanks moves the width by about 1.5 %.
        EXPECT_NEAR(peak.fwhm * kevPerChannel / SpectrumModel::Fwhm(lineKev), 1.0, 0.03)
            << peakCentre;
    }
}

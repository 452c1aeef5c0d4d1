/*
 * Tests DailyCheck, which turns a background count and a source count into a judged CheckRow,
 * judges a series of repeat counts by the chi-square test, writes a row's lines for the worker and
 * derives a new reference from a check. Helpers build spectra either by drawing counts from
 * SpectrumModel's expected rates or as a noiseless Gaussian, and wrap them with window counts and
 * times into CheckCount values. The tests trace each tolerance to its exact edge, the decay of the
 * reference to the day of the check, the verdicts left NotJudged when an input is missing, and the
 * Czech texts produced.
 */
#include "qc/DailyCheck.h"

#include "qc/Decay.h"

#include "SpectrumModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

const QDateTime When(QDate(2026, 3, 14), QTime(8, 15));

// A seeded generator draws the counts from the rates over the given seconds, so every run sees the
// same spectrum; they are then narrowed to the int32 channels of a CheckCount.
std::vector<int32_t> Counted(const std::vector<double>& rates, double seconds, uint64_t seed) {
    std::mt19937_64 random{seed};
    std::vector<long long> counts;
    SpectrumModel::Accumulate(counts, rates, seconds, random);
    return std::vector<int32_t>(counts.begin(), counts.end());
}

// A Gaussian photopeak on a flat continuum, without noise.
std::vector<int32_t> Gaussian(double centre, double sigma, double height, double continuum) {
    // Index 0 stays zero; channels run from 1 to PlotMath::Channels.
    std::vector<int32_t> s(PlotMath::Channels + 1, 0);
    for (int c = 1; c <= PlotMath::Channels; ++c) {
        const double z = (c - centre) / sigma;
        // Each channel gets the rounded continuum plus the Gaussian at its distance from the
        // centre, 50 + 3000 at the centre for the peaks below.
        s[size_t(c)] = int32_t(std::lround(continuum + height * std::exp(-0.5 * z * z)));
    }
    return s;
}

// The rates come from windowCounts over liveTime, with real time equal to live time; the spectrum,
// when given, is only what the peak search sees.
CheckCount Rated(CheckCount::Kind kind, int32_t windowCounts, float liveTime,
                 std::vector<int32_t> spectrum = {}) {
    CheckCount count;
    count.kind = kind;
    count.windowCounts = windowCounts;
    count.realTime = liveTime;
    count.liveTime = liveTime;
    // 596 to 728 is the window DailyCheck::Window gives for centre 662 with default settings, as
    // the simulator test asserts.
    count.firstChannel = 596;
    count.lastChannel = 728;
    count.spectrum = std::move(spectrum);
    return count;
}

QcSettings WithReference(double rate, const QDateTime& date) {
    QcSettings settings;
    settings.reference = QcReference{rate, date, QStringLiteral("Cs-137 č. 42")};
    return settings;
}

} // namespace

// The simulator's detector with its Cs-137 check source: a minute of room background, then a
// minute of the source, at the calibration's gain or at a gain that has drifted.
TEST(DailyCheckTest, TheSimulatorsCheckSourcePassesAndADriftedGainFails) {
    const SpectrumModel::Nuclide* cs137 = SpectrumModel::FindNuclide("Cs-137");
    const int peakCentre = 662;
    for (double drift : {1.0, 1.05}) {
        // A drift of 1.05 shrinks the keV per channel, so 661.59 keV lands near channel 662 x 1.05
        // = 695 and reads through the calibration as about 695 keV, 5 % high.
        const double kevPerChannel = 661.59 / peakCentre / drift;
        QcSettings settings;
        // The window follows the calibration's centre, not the peak, so a drifted peak is off its
        // middle.
        const PlotMath::ChannelRange window = DailyCheck::Window(settings, peakCentre);
        EXPECT_EQ(window.first, 596);
        EXPECT_EQ(window.last, 728);
        const auto room = SpectrumModel::ExpectedRates(nullptr, 0.0, 3.0, kevPerChannel);
        const auto source = SpectrumModel::ExpectedRates(cs137, 2000.0, 0.0, kevPerChannel);
        std::vector<double> both(room.size());
        double expectedNet = 0;
        double expectedBackground = 0;
        // The expected net and background rates are the model's source and room rates summed over
        // the window's channels.
        for (size_t c = 0; c < room.size(); ++c) {
            both[c] = room[c] + source[c];
            if (int(c) >= window.first && int(c) <= window.last) {
                expectedNet += source[c];
                expectedBackground += room[c];
            }
        }
        // A reference from the day before makes the expected rate the net rate decayed by one day.
        settings.reference = QcReference{expectedNet, When.addDays(-1), QStringLiteral("A")};
        const CheckCount background = DailyCheck::Count(CheckCount::Kind::Background, 1,
                                                        Counted(room, 60, 1), 60, 60, window);
        const CheckCount counted = DailyCheck::Count(CheckCount::Kind::Source, 1,
                                                     Counted(both, 59.5, 2), 60, 59.5f, window);
        const DailyCheck::Outcome out = DailyCheck::Evaluate(
            background, counted, peakCentre, settings, When, QStringLiteral("Servis"));
        const CheckRow& row = out.row;

        ASSERT_TRUE(out.peak.found);
        ASSERT_TRUE(row.peakEnergy && row.fwhmPercent && row.netRate && row.backgroundRate);
        EXPECT_NEAR(*row.peakEnergy, 661.7 * drift, 1.5) << drift;
        // The channel is the energy mapped back through 661.59 keV at channel 662.
        EXPECT_NEAR(*row.peakChannel, *row.peakEnergy * peakCentre / 661.59, 1e-9);
        // The width of a minute's peak scatters by about 2 % of itself (0,15 % of the energy).
        EXPECT_NEAR(*row.fwhmPercent, SpectrumModel::Fwhm(661.7) / 661.7 * 100, 0.5) << drift;
        EXPECT_NEAR(*row.fwhmKev, *row.fwhmPercent / 100 * *row.peakEnergy, 1e-9);
        // Within four standard deviations of the counts.
        const double sigmaNet = std::sqrt((expectedNet + expectedBackground) * 59.5) / 59.5;
        // The net rate is compared only without drift, as the drifted peak is no longer centred in
        // the window.
        if (drift == 1.0) {
            EXPECT_NEAR(*row.netRate, expectedNet, 4 * sigmaNet);
        }
        EXPECT_NEAR(*row.backgroundRate, expectedBackground,
                    4 * std::sqrt(expectedBackground * 60) / 60 + 0.01);
        EXPECT_NEAR(*row.expectedRate, Decay::Corrected(expectedNet, When.addDays(-1), When), 1e-9);

        EXPECT_EQ(row.kind, CheckKind::Daily);
        EXPECT_EQ(row.time, When);
        EXPECT_EQ(row.user, QStringLiteral("Servis"));
        EXPECT_EQ(row.source, QStringLiteral("A"));
        EXPECT_EQ(row.peakCentre, peakCentre);
        // The row keeps, as JSON, the settings it was judged by.
        EXPECT_EQ(row.limits, settings.Json());
        EXPECT_EQ(row.fwhmVerdict, CheckVerdict::Pass);
        EXPECT_EQ(row.backgroundVerdict, CheckVerdict::Pass);
        if (drift == 1.0) {
            EXPECT_EQ(row.peakVerdict, CheckVerdict::Pass);
            EXPECT_EQ(row.rateVerdict, CheckVerdict::Pass);
            EXPECT_EQ(row.overall, CheckVerdict::Pass);
            EXPECT_TRUE(out.problems.isEmpty()) << out.problems.join('\n').toStdString();
        } else {
            // A 5 % shift breaks the peak tolerance, and one failed value fails the whole check.
            EXPECT_EQ(row.peakVerdict, CheckVerdict::Fail);
            EXPECT_EQ(row.overall, CheckVerdict::Fail);
        }
    }
}

TEST(DailyCheckTest, EachToleranceLetsItsEdgePassAndNothingBeyond) {
    // A peak 1.2 % above the calibration's centre, 6.7 % wide.
    const auto peak = Gaussian(670, 19, 3000, 50);
    const CheckCount background = Rated(CheckCount::Kind::Background, 600, 60); // 10 s-1
    // 63000 / 60 = 1050 s-1 less the 10 s-1 background gives the net 1040, 4 % above the reference
    // of 1000.
    const CheckCount source = Rated(CheckCount::Kind::Source, 63000, 60, peak); // net 1040 s-1
    const QcSettings reference = WithReference(1000, When);
    const DailyCheck::Outcome measured =
        DailyCheck::Evaluate(background, source, 662, reference, When, {});
    ASSERT_TRUE(measured.peak.found);
    // The measured peak's deviation from 661.59 keV in percent, used below as an exact tolerance.
    const double deviation = std::fabs(*measured.row.peakEnergy / 661.59 - 1) * 100;
    const double fwhm = *measured.row.fwhmPercent;
    ASSERT_GT(deviation, 1.0);

    // Scaling a limit by one minus a millionth puts it just inside the measured value, so the
    // verdict must turn to Fail.
    const double below = 1 - 1e-6;
    // With 4 % around 1000 s-1 the net may lie from 960 to 1040: 63000 counts give 1040 and 63001
    // just above; 58200 give 970 - 10 = 960 and 58199 just below. 601 background counts are 10.017
    // s-1, over the maximum of 10, while 63001 source counts keep the net at (63001 - 601) / 60 =
    // 1040.
    const struct {
        const char* what;
        double peakTolerance, fwhmMax, rateTolerance, backgroundMax;
        int32_t backgroundCounts, sourceCounts;
        CheckVerdict peak, width, rate, back;
    } cases[] = {
        {"all on their edges", deviation, fwhm, 4, 10, 600, 63000, CheckVerdict::Pass,
         CheckVerdict::Pass, CheckVerdict::Pass, CheckVerdict::Pass},
        {"peak beyond", deviation * below, fwhm, 4, 10, 600, 63000, CheckVerdict::Fail,
         CheckVerdict::Pass, CheckVerdict::Pass, CheckVerdict::Pass},
        {"FWHM beyond", deviation, fwhm * below, 4, 10, 600, 63000, CheckVerdict::Pass,
         CheckVerdict::Fail, CheckVerdict::Pass, CheckVerdict::Pass},
        {"rate above", deviation, fwhm, 4, 10, 600, 63001, CheckVerdict::Pass, CheckVerdict::Pass,
         CheckVerdict::Fail, CheckVerdict::Pass},
        {"rate on the lower edge", deviation, fwhm, 4, 10, 600, 58200, CheckVerdict::Pass,
         CheckVerdict::Pass, CheckVerdict::Pass, CheckVerdict::Pass},
        {"rate below", deviation, fwhm, 4, 10, 600, 58199, CheckVerdict::Pass, CheckVerdict::Pass,
         CheckVerdict::Fail, CheckVerdict::Pass},
        {"background above", deviation, fwhm, 4, 10, 601, 63001, CheckVerdict::Pass,
         CheckVerdict::Pass, CheckVerdict::Pass, CheckVerdict::Fail},
    };
    for (const auto& c : cases) {
        QcSettings settings = reference;
        settings.peakTolerancePercent = c.peakTolerance;
        settings.fwhmMaxPercent = c.fwhmMax;
        settings.rateTolerancePercent = c.rateTolerance;
        settings.backgroundMax = c.backgroundMax;
        const CheckRow row =
            DailyCheck::Evaluate(Rated(CheckCount::Kind::Background, c.backgroundCounts, 60),
                                 Rated(CheckCount::Kind::Source, c.sourceCounts, 60, peak), 662,
                                 settings, When, {})
                .row;
        EXPECT_EQ(row.peakVerdict, c.peak) << c.what;
        EXPECT_EQ(row.fwhmVerdict, c.width) << c.what;
        EXPECT_EQ(row.rateVerdict, c.rate) << c.what;
        EXPECT_EQ(row.backgroundVerdict, c.back) << c.what;
        // In every case the overall verdict passes exactly when all four pass.
        const bool all = c.peak == CheckVerdict::Pass && c.width == CheckVerdict::Pass &&
                         c.rate == CheckVerdict::Pass && c.back == CheckVerdict::Pass;
        EXPECT_EQ(row.overall, all ? CheckVerdict::Pass : CheckVerdict::Fail) << c.what;
    }
    // The lower edge of the peak's position too.
    const DailyCheck::Outcome low = DailyCheck::Evaluate(
        background, Rated(CheckCount::Kind::Source, 63000, 60, Gaussian(654, 19, 3000, 50)), 662,
        reference, When, {});
    // A peak at channel 654 lies about 1.2 % below; its own deviation as tolerance passes, and a
    // millionth less fails.
    QcSettings edge = reference;
    edge.peakTolerancePercent = std::fabs(*low.row.peakEnergy / 661.59 - 1) * 100;
    EXPECT_EQ(DailyCheck::Evaluate(
                  background,
                  Rated(CheckCount::Kind::Source, 63000, 60, Gaussian(654, 19, 3000, 50)), 662,
                  edge, When, {})
                  .row.peakVerdict,
              CheckVerdict::Pass);
    edge.peakTolerancePercent *= below;
    EXPECT_EQ(DailyCheck::Evaluate(
                  background,
                  Rated(CheckCount::Kind::Source, 63000, 60, Gaussian(654, 19, 3000, 50)), 662,
                  edge, When, {})
                  .row.peakVerdict,
              CheckVerdict::Fail);
}

TEST(DailyCheckTest, TheReferenceIsDecayedToTheDayOfTheCheck) {
    const auto peak = Gaussian(662, 19, 3000, 50);
    const QDateTime set(QDate(2016, 3, 14), QTime(8, 15));
    const double years = 3652.0 / 365.25; // ten years with the leap days of 2020 and 2024
    // Ten years at a half-life of 30.08 years leave 2^(-0.3324) of 1000, about 794.2.
    const double expected = 1000.0 * std::exp2(-years / 30.08);
    EXPECT_NEAR(expected, 794.2, 0.1);
    const CheckCount background = Rated(CheckCount::Kind::Background, 0, 60);
    // With no background the net rate is the source's counts over 100 s. The undecayed 1000 is 26
    // % above 794.2 and fails; 3.9 % above passes and 4.1 % below fails against the default
    // tolerance of 4 %.
    for (const auto& [net, verdict] :
         {std::pair{expected, CheckVerdict::Pass}, std::pair{1000.0, CheckVerdict::Fail},
          std::pair{expected * 1.039, CheckVerdict::Pass},
          std::pair{expected * 0.959, CheckVerdict::Fail}}) {
        const CheckRow row = DailyCheck::Evaluate(background,
                                                  Rated(CheckCount::Kind::Source,
                                                        int32_t(std::lround(net * 100)), 100, peak),
                                                  662, WithReference(1000, set), When, {})
                                 .row;
        ASSERT_TRUE(row.expectedRate);
        EXPECT_NEAR(*row.expectedRate, expected, 1e-9);
        // The deviation uses the rate of the rounded whole counts, hence the lround here.
        EXPECT_NEAR(*row.rateDeviation,
                    (std::lround(net * 100) / 100.0 - expected) / expected * 100, 1e-9);
        EXPECT_EQ(row.rateVerdict, verdict) << net;
    }
}

TEST(DailyCheckTest, WhatCannotBeJudgedLeavesTheCheckNotPassedAndSaysWhy) {
    const auto peak = Gaussian(662, 19, 3000, 50);
    // 60 counts in 60 s, a background of 1 s-1.
    const CheckCount background = Rated(CheckCount::Kind::Background, 60, 60);

    // No reference: the rate is measured but not judged.
    DailyCheck::Outcome out = DailyCheck::Evaluate(
        background, Rated(CheckCount::Kind::Source, 60000, 60, peak), 662, QcSettings{}, When, {});
    EXPECT_EQ(out.row.peakVerdict, CheckVerdict::Pass);
    EXPECT_TRUE(out.row.netRate);
    EXPECT_FALSE(out.row.expectedRate);
    EXPECT_EQ(out.row.rateVerdict, CheckVerdict::NotJudged);
    EXPECT_EQ(out.row.overall, CheckVerdict::NotJudged);
    EXPECT_EQ(out.problems,
              QStringList{QStringLiteral("Reference není nastavena: četnost nebyla posouzena.")});
    EXPECT_TRUE(out.row.source.isEmpty());

    // No calibration: the position cannot be judged, the relative width still can.
    out = DailyCheck::Evaluate(background, Rated(CheckCount::Kind::Source, 60000, 60, peak), 0,
                               WithReference(999, When), When, {});
    // A peak centre of 0 gives no energy, so the position is NotJudged, while the width in percent
    // is still judged.
    EXPECT_EQ(out.row.peakVerdict, CheckVerdict::NotJudged);
    EXPECT_FALSE(out.row.peakEnergy);
    EXPECT_EQ(out.row.fwhmVerdict, CheckVerdict::Pass);
    // A NotJudged part without a failure leaves the overall NotJudged.
    EXPECT_EQ(out.row.overall, CheckVerdict::NotJudged);

    // No peak and no live time: a failure stays a failure.
    QcSettings strict = WithReference(1000, When);
    // The 1 s-1 background against a maximum of 0.5 is a certain failure.
    strict.backgroundMax = 0.5;
    out = DailyCheck::Evaluate(
        background,
        Rated(CheckCount::Kind::Source, 60000, 0, std::vector<int32_t>(PlotMath::Channels + 1, 3)),
        662, strict, When, {});
    // A flat spectrum of 3 per channel has no peak and zero live time leaves no rate, yet the
    // failed background makes the overall Fail, not NotJudged; the missing peak is the first of
    // two problems.
    EXPECT_FALSE(out.peak.found);
    EXPECT_EQ(out.row.peakVerdict, CheckVerdict::NotJudged);
    EXPECT_EQ(out.row.rateVerdict, CheckVerdict::NotJudged);
    EXPECT_EQ(out.row.backgroundVerdict, CheckVerdict::Fail);
    EXPECT_EQ(out.row.overall, CheckVerdict::Fail);
    EXPECT_EQ(out.problems.size(), 2);
    EXPECT_EQ(out.problems[0], QStringLiteral("Pík Cs-137: Pík nebyl nalezen."));
}

TEST(DailyCheckTest, TheChiSquareTestPassesOrdinaryScatterAndFailsTooLittleOrTooMuch) {
    auto counts = [](const std::vector<int32_t>& windowCounts) {
        std::vector<CheckCount> out;
        for (int32_t n : windowCounts)
            out.push_back(Rated(CheckCount::Kind::Repeat, n, 10));
        return out;
    };
    // Ten pairs of 1000 - spread and 1000 + spread have mean 1000 and squares summing to 20 x
    // spread², so the statistic is spread² / 50: 21 gives 8.82, under the twenty counts' low
    // 8.907, and 41 gives 33.62, above 32.852.
    auto twenty = [&](int32_t spread) {
        std::vector<int32_t> n;
        for (int i = 0; i < 10; ++i)
            n.insert(n.end(), {1000 - spread, 1000 + spread});
        return counts(n);
    };
    QcSettings settings; // 20 counts
    const struct {
        std::vector<CheckCount> counts;
        int n;
        double chiSquare;
        CheckVerdict verdict;
    } cases[] = {
        {twenty(30), 20, 18.0, CheckVerdict::Pass}, // 20 x 900 / 1000
        {twenty(21), 20, 8.82, CheckVerdict::Fail}, // just below 8.907: too regular
        {twenty(22), 20, 9.68, CheckVerdict::Pass},
        {twenty(40), 20, 32.0, CheckVerdict::Pass},
        {twenty(41), 20, 33.62, CheckVerdict::Fail}, // above 32.852: too scattered
        {counts({100, 110, 90, 105, 95, 100, 100, 108, 92, 100}), 10, 3.78, CheckVerdict::Pass},
        {counts({100, 101, 99, 100, 100, 100, 101, 99, 100, 100}), 10, 0.04, CheckVerdict::Fail},
    };
    // The range is for n - 1 degrees of freedom, 19 or 9 as in the table test; the near-equal ten
    // counts give 4 / 100 = 0.04, too regular.
    for (const auto& c : cases) {
        settings.chiSquareCounts = c.n;
        const DailyCheck::Outcome out =
            DailyCheck::EvaluateChiSquare(c.counts, settings, When, QStringLiteral("Servis"));
        ASSERT_TRUE(out.row.chiSquare);
        EXPECT_NEAR(*out.row.chiSquare, c.chiSquare, 1e-9);
        EXPECT_NEAR(*out.row.chiSquareLow, c.n == 20 ? 8.907 : 2.700, 0.0005);
        EXPECT_NEAR(*out.row.chiSquareHigh, c.n == 20 ? 32.852 : 19.023, 0.0005);
        EXPECT_EQ(out.row.countNumber, c.n);
        EXPECT_EQ(out.row.chiSquareVerdict, c.verdict) << c.chiSquare;
        EXPECT_EQ(out.row.overall, c.verdict);
        EXPECT_EQ(out.row.kind, CheckKind::ChiSquare);
    }
    // A test stopped after five counts is not judged.
    settings.chiSquareCounts = 20;
    const auto stopped =
        DailyCheck::EvaluateChiSquare(counts({100, 110, 90, 105, 95}), settings, When, {});
    EXPECT_EQ(stopped.row.overall, CheckVerdict::NotJudged);
    EXPECT_EQ(stopped.problems,
              QStringList{QStringLiteral("Test má 5 měření místo 20: nebyl posouzen.")});
}

TEST(DailyCheckTest, TheWorkerReadsEachValueWithItsVerdict) {
    CheckRow row;
    row.peakChannel = 662.34;
    row.peakEnergy = 661.89;
    row.fwhmKev = 46.04;
    row.fwhmPercent = 6.956;
    row.netRate = 1040;
    row.expectedRate = 1000;
    row.rateDeviation = 4;
    row.backgroundRate = 1.25;
    row.peakVerdict = CheckVerdict::Pass;
    row.fwhmVerdict = CheckVerdict::Pass;
    row.rateVerdict = CheckVerdict::Pass;
    row.backgroundVerdict = CheckVerdict::Fail;
    row.overall = CheckVerdict::Fail;
    QcSettings settings;
    settings.peakTolerancePercent = 2.5;
    settings.backgroundMax = 1;
    // The printed limits come from this JSON: 2.5 % and 1 s-1 as set, and the defaults 10 % and 4
    // % for FWHM and rate. The position's +0,05 % is 661.89 / 661.59 - 1 = +0.045 %, rounded.
    row.limits = settings.Json();
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    EXPECT_EQ(
        DailyCheck::Lines(row, czech),
        (QStringList{QStringLiteral("Poloha píku : kanál 662,3 = 661,9 keV (+0,05 %, povoleno ± "
                                    "2,5 %)   VYHOVUJE"),
                     QStringLiteral("FWHM : 46,0 keV = 6,96 % (nejvýše 10 %)   VYHOVUJE"),
                     QStringLiteral("Čistá četnost : 1040,00 s-1, očekávaná 1000,00 s-1 (+4,00 %, "
                                    "povoleno ± 4 %)   VYHOVUJE"),
                     QStringLiteral("Pozadí : 1,25 s-1 (nejvýše 1 s-1)   NEVYHOVUJE"),
                     QStringLiteral("Denní kontrola NEVYHOVUJE !")}));

    CheckRow chi;
    chi.kind = CheckKind::ChiSquare;
    chi.chiSquare = 18;
    // The bounds print to two decimals, 8.9065 as 8,91.
    chi.chiSquareLow = 8.9065;
    chi.chiSquareHigh = 32.8523;
    chi.countNumber = 20;
    chi.chiSquareVerdict = chi.overall = CheckVerdict::Pass;
    EXPECT_EQ(DailyCheck::Lines(chi, czech),
              (QStringList{QStringLiteral("Chí-kvadrát : 18,00 z 20 měření (povoleno 8,91 až "
                                          "32,85)   VYHOVUJE"),
                           QStringLiteral("Test chí-kvadrát VYHOVUJE !")}));
    // An unjudged chi-square test gets its own overall wording.
    chi.overall = CheckVerdict::NotJudged;
    EXPECT_EQ(DailyCheck::OverallText(chi), QStringLiteral("Test chí-kvadrát NELZE VYHODNOTIT !"));
}

TEST(DailyCheckTest, AReferenceIsTakenOnlyFromACheckWithAGoodPeak) {
    CheckRow check;
    check.time = When;
    check.netRate = 1234.5;
    check.peakVerdict = check.fwhmVerdict = CheckVerdict::Pass;
    check.rateVerdict = CheckVerdict::Fail; // against the old reference: why a new one is set
    // The reference takes the check's net rate and time and the source name with surrounding
    // spaces trimmed; a failed rate against the old reference does not stop it.
    const auto reference = DailyCheck::ReferenceFrom(check, QStringLiteral(" Cs-137 č. 7 "));
    ASSERT_TRUE(reference);
    EXPECT_EQ(*reference, (QcReference{1234.5, When, QStringLiteral("Cs-137 č. 7")}));

    QString why;
    CheckRow badPeak = check;
    badPeak.fwhmVerdict = CheckVerdict::Fail;
    // A failed FWHM refuses the reference and puts the reason into why.
    EXPECT_FALSE(DailyCheck::ReferenceFrom(badPeak, {}, &why));
    EXPECT_EQ(why, QStringLiteral("Poloha píku nebo FWHM nevyhovuje: proveďte kalibraci a denní "
                                  "kontrolu znovu."));
    CheckRow chi = check;
    chi.kind = CheckKind::ChiSquare;
    // A chi-square row gives no reference, even with a good peak.
    EXPECT_FALSE(DailyCheck::ReferenceFrom(chi, {}, &why));
    CheckRow none = check;
    // Nor does a check whose net rate is not positive.
    none.netRate = -3;
    EXPECT_FALSE(DailyCheck::ReferenceFrom(none, {}, &why));
}

// The detector checks and the counting uncertainty: what the check's screen and the result
// window will add to a click: build/bin/qc_bench
#include "SpectrumModel.h"

#include "measurement/CountingUncertainty.h"
#include "qc/ChiSquare.h"
#include "qc/DailyCheck.h"
#include "qc/QcTrend.h"
#include "qc/TrendChart.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// A fixed Now, so the check's reference date and the 90 trend days are the same on every run.
const QDateTime Now(QDate(2026, 3, 14), QTime(10, 0));

// Draws counts from the expected rates over the given seconds. A fixed seed gives the same
// spectrum each time. The counts are narrowed to int32.
std::vector<int32_t> Counted(const std::vector<double>& rates, double seconds, uint64_t seed) {
    std::mt19937_64 random{seed};
    std::vector<long long> counts;
    SpectrumModel::Accumulate(counts, rates, seconds, random);
    return std::vector<int32_t>(counts.begin(), counts.end());
}

// A minute of the simulator's Cs-137 check source and of the room background.
void DailyCheckOfTwoSpectra(benchmark::State& state) {
    // 661.59 keV per 662 channels, so channel 662 falls at 661.59 keV.
    const double kevPerChannel = 661.59 / 662;
    // The room's rates, with no nuclide and zero activity.
    const auto room = SpectrumModel::ExpectedRates(nullptr, 0.0, 3.0, kevPerChannel);
    const auto source = SpectrumModel::ExpectedRates(SpectrumModel::FindNuclide("Cs-137"), 2000.0,
                                                     3.0, kevPerChannel);
    QcSettings settings;
    settings.reference = QcReference{800, Now.addYears(-1), QStringLiteral("A")};
    // The window and both counts are made outside the loop, so only Evaluate is timed. Seeds 1 and
    // 2 make the two spectra independent draws.
    const PlotMath::ChannelRange window = DailyCheck::Window(settings, 662);
    const CheckCount background =
        DailyCheck::Count(CheckCount::Kind::Background, 1, Counted(room, 60, 1), 60, 60, window);
    const CheckCount counted =
        DailyCheck::Count(CheckCount::Kind::Source, 1, Counted(source, 60, 2), 60, 60, window);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DailyCheck::Evaluate(background, counted, 662, settings, Now, QString()));
}
BENCHMARK(DailyCheckOfTwoSpectra)->Unit(benchmark::kMicrosecond);

void ChiSquareRange(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ChiSquare::Range95(19));
}
BENCHMARK(ChiSquareRange)->Unit(benchmark::kMicrosecond);

// The largest scheme: three strips, six fractions and a background series of three counts.
void UncertaintyOfThreeStrips(benchmark::State& state) {
    // Three background counts of 60 s live and real time, with 301, 302 and 303 counts in the
    // window.
    std::vector<StoredCount> counts;
    for (int n = 1; n <= 3; ++n) {
        StoredCount b;
        b.kind = StoredCount::Kind::Background;
        b.number = n;
        b.liveTime = b.realTime = 60;
        b.windowCounts = 300 + n;
        counts.push_back(b);
    }
    // Six fractions, named by the result's columns, each counted 60 s with a background rate of 5.
    const std::pair<const char*, int32_t> parts[] = {{"Spod_1", 1500},  {"Horn_1", 29100},
                                                     {"Spod_2", 28500}, {"Horn_2", 1200},
                                                     {"Spod_3", 27300}, {"Horn_3", 1800}};
    for (const auto& [slot, n] : parts) {
        StoredCount f;
        f.part = QString::fromLatin1(slot);
        f.liveTime = f.realTime = 60;
        f.windowCounts = n;
        f.backgroundRate = 5;
        counts.push_back(f);
    }
    // Only Metoda and Cistota are set on the row; the rest keep their defaults.
    ResultRecord row;
    row.Metoda = 10;
    row.Cistota = 85;
    for (auto _ : state)
        benchmark::DoNotOptimize(CountingUncertainty::Compute(row, counts));
}
BENCHMARK(UncertaintyOfThreeStrips)->Unit(benchmark::kMicrosecond);

// The three charts of 90 days into a picture of the work area's size.
void TrendOfNinetyDays(benchmark::State& state) {
    // Oldest first: day 89 gets id 1 and day 0 gets id 90 at Now. The sine and cosine keep the
    // peak within 2 keV of 661.59 and the rate within 1 % of 800.
    std::vector<CheckRow> rows;
    for (int day = 89; day >= 0; --day) {
        CheckRow row;
        row.id = 90 - day;
        row.time = Now.addDays(-day);
        row.peakEnergy = 661.59 + 2 * std::sin(day);
        row.fwhmPercent = 7 + 0.01 * day;
        row.netRate = 800 * (1 + 0.01 * std::cos(day));
        rows.push_back(row);
    }
    QcSettings settings;
    settings.reference = QcReference{800, Now.addYears(-1), QStringLiteral("A")};
    // The trend is built once, so the loop times only painting.
    const TrendData data = QcTrend::Build(rows, settings, Now);
    const TrendChart::Style style = TrendChart::ScreenStyle();
    QImage image(705, 450, QImage::Format_RGB32);
    // A new painter each iteration, ended at its scope's close. The three strips are 150 px high
    // at tops 0, 150 and 300, filling the 450 px image.
    for (auto _ : state) {
        QPainter painter(&image);
        int top = 0;
        for (const TrendSeries* series : {&data.peak, &data.fwhm, &data.rate}) {
            TrendChart::Paint(painter, QRectF(0, top, 705, 150), *series, data.from, data.to,
                              style);
            top += 150;
        }
    }
}
BENCHMARK(TrendOfNinetyDays)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform only when the caller has set none, so the program runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What one poll of a count costs the program besides the line: parsing the spectrum reply,
// the window sum, and one drawing of each plot at its on-screen size.

#include "core/AppState.h"
#include "instrument/McaProtocol.h"
#include "spectrum/PlotMath.h"
#include "spectrum/SpectrumPlot.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// A Cs-137-like spectrum of a long count: five-digit values, so the reply is full size.
std::vector<int32_t> BusySpectrum() {
    std::vector<int32_t> s(1025, 0);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(0, 999);
    for (int i = 1; i <= 1024; ++i)
        s[size_t(i)] =
            10000 + int(60000 * std::exp(-std::pow((i - 512) / 30.0, 2))) + noise(random);
    return s;
}

QString FullReply(const std::vector<int32_t>& s) {
    QString reply = QStringLiteral("!01GXT;0;0;%1;0;10.0;9870;").arg(1234567);
    for (int i = 1; i <= 1023; ++i)
        reply += QString::number(s[size_t(i)]) + u'|';
    return reply + u'\r';
}

AppState StateFor(const std::vector<int32_t>& s) {
    AppState state;
    state.instrument.ShownSpectrum = s;
    state.shell.Nuclides.push_back({9, QStringLiteral("Cs-137"), 600, 720});
    state.mca.PeakCentre = 512;
    return state;
}

void ParseSpectrumReply(benchmark::State& bench) {
    const QString reply = FullReply(BusySpectrum());
    McaProtocol::SpectrumRead instrument;
    for (auto _ : bench)
        benchmark::DoNotOptimize(
            McaProtocol::ParseSpectrum(reply, QStringLiteral("01"), instrument));
    bench.counters["reply_bytes"] = double(reply.size());
}
BENCHMARK(ParseSpectrumReply)->Unit(benchmark::kMicrosecond);

void WindowSum(benchmark::State& bench) {
    const auto s = BusySpectrum();
    for (auto _ : bench)
        benchmark::DoNotOptimize(
            PlotMath::ComputeFrame(s, true, 600, 720, 512, PlotMath::ServiceCalibrationKev));
}
BENCHMARK(WindowSum)->Unit(benchmark::kMicrosecond);

void DrawPlot(benchmark::State& bench, SpectrumPlot::Kind kind, QSize size) {
    AppState state = StateFor(BusySpectrum());
    SpectrumPlot plot(kind, size);
    const int mode = int(bench.range(0));
    const auto frame = PlotMath::FrameFor(state.instrument.ShownSpectrum, state, plot.Window(0));
    for (auto _ : bench) {
        plot.Draw(state.plot, state.instrument.ShownSpectrum, frame, mode);
        benchmark::DoNotOptimize(plot.image().constBits());
    }
}
// graf1 on the service panel and graf0 at the measurement plot's default size; linear and log.
BENCHMARK_CAPTURE(DrawPlot, service_graf1, SpectrumPlot::Kind::Service, QSize(628, 232))
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawPlot, measurement_graf0, SpectrumPlot::Kind::Measurement, QSize(620, 200))
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

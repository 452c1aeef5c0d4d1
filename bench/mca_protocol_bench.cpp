// The protocol's hot path: one spectrum reply per poll, arriving in pieces; the parser beside a
// one-pass reading of the same reply that does nothing more.

#include "core/AppState.h"
#include "instrument/McaProtocol.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>

namespace {

// A full reply: 1024 values of up to five digits, as a busy count gives them (about 6 KB).
QString fullSpectrumReply() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> counts(0, 99999);
    QString r = QStringLiteral("!01GXT;0;1024;51234567;51234000;300.00;298765;");
    for (int i = 0; i < 1024; ++i)
        r += QString::number(counts(random)) + u'|';
    return r + u'\r';
}

void ParseSpectrumReply(benchmark::State& bench) {
    const QString reply = fullSpectrumReply();
    McaProtocol::SpectrumRead state;
    for (auto _ : bench) {
        McaProtocol::ParseSpectrum(reply, QStringLiteral("01"), state);
        benchmark::DoNotOptimize(state.RxSpectrum.data());
    }
    bench.SetBytesProcessed(int64_t(bench.iterations()) * reply.size());
}
BENCHMARK(ParseSpectrumReply);

// The yardstick of the parser: a one-pass reading of the same text that does nothing more (no
// header values, no general reading of values that are not plain digits, no checks).
void ReferenceOnePass(const QString& reply, std::array<int32_t, 1025>& channels) {
    const QChar* text = reply.constData();
    const qsizetype n = reply.size();
    qsizetype i = reply.indexOf(QLatin1String("!01GXT;"));
    if (i < 0)
        return;
    i += 7;
    for (int field = 1; i < n && field < 7; ++i)
        field += text[i] == u';';
    int32_t value = 0;
    for (int channel = 1; i < n && channel <= 1023; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'|') {
            channels[size_t(channel++)] = value;
            value = 0;
        } else {
            value = value * 10 + int32_t(c - u'0');
        }
    }
}

void ParseSpectrumReplyReference(benchmark::State& bench) {
    const QString reply = fullSpectrumReply();
    std::array<int32_t, 1025> channels{};
    for (auto _ : bench) {
        ReferenceOnePass(reply, channels);
        benchmark::DoNotOptimize(channels.data());
    }
    bench.SetBytesProcessed(int64_t(bench.iterations()) * reply.size());
}
BENCHMARK(ParseSpectrumReplyReference);

// At 115200 baud the reply comes in chunks of a few bytes; each is joined and checked.
void AccumulateReplyInChunks(benchmark::State& bench) {
    const QString reply = fullSpectrumReply();
    const int chunk = int(bench.range(0));
    for (auto _ : bench) {
        QString text;
        bool complete = false;
        for (qsizetype at = 0; at < reply.size(); at += chunk) {
            QString rx = reply.mid(at, chunk);
            complete = McaProtocol::AccumulateReply(rx, text);
        }
        benchmark::DoNotOptimize(complete);
    }
    bench.SetLabel("reply of " + std::to_string(reply.size()) + " characters");
}
BENCHMARK(AccumulateReplyInChunks)->Arg(8)->Arg(64)->Arg(4096);

void StatusWord(benchmark::State& bench) {
    const QString reply = QStringLiteral("!01GS;0180\r");
    for (auto _ : bench)
        benchmark::DoNotOptimize(McaProtocol::ParseStatusReply(reply));
}
BENCHMARK(StatusWord);

} // namespace

BENCHMARK_MAIN();

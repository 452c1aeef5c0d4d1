#include "instrument/DemoInstrument.h"
#include "core/AppState.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

// test.spk: int16 channel count, int32 unused, then int32 counts of channels 0..1024.
void writeSpk(const QString& folder, const std::vector<int32_t>& channels, qint64 size = 4106) {
    QByteArray bytes(6 + 4 * 1025, '\0');
    qToLittleEndian<qint16>(1024, bytes.data());
    for (size_t i = 1; i < channels.size() && i <= 1024; ++i)
        qToLittleEndian<qint32>(channels[i], bytes.data() + 6 + 4 * i);
    bytes.resize(size);
    QFile file(folder + QStringLiteral("/test.spk"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(DemoInstrument, EachCallAddsAScaledCopyOfTheStoredSpectrum) {
    QTemporaryDir folder;
    std::vector<int32_t> stored(1025, 0);
    for (int i = 1; i <= 1024; ++i)
        stored[size_t(i)] = (i % 7) * 1000;
    writeSpk(folder.path(), stored);
    DemoInstrument demo(folder.path());
    McaProtocol::SpectrumRead st;
    InstrumentState::Spectrum before{};
    for (int call = 1; call <= 3; ++call) {
        ASSERT_TRUE(demo.SimulateSpectrum(st));
        int64_t sum = 0;
        for (int i = 1; i <= 1024; ++i) {
            const int32_t added = st.RxSpectrum[size_t(i)] - before[size_t(i)];
            const int32_t s = stored[size_t(i)];
            // s / (100 r + 1) with r in [0, 1): between s / 101 and s.
            ASSERT_GE(added, s / 101) << "call " << call << " channel " << i;
            ASSERT_LE(added, s) << "call " << call << " channel " << i;
            sum += st.RxSpectrum[size_t(i)];
        }
        EXPECT_EQ(st.TotalCounts, sum);
        before = st.RxSpectrum;
    }
}

TEST(DemoInstrument, ZeroSpectrumStaysZeroAndTheLastChannelIsRead) {
    QTemporaryDir folder;
    std::vector<int32_t> stored(1025, 0);
    writeSpk(folder.path(), stored);
    DemoInstrument demo(folder.path());
    McaProtocol::SpectrumRead st;
    ASSERT_TRUE(demo.SimulateSpectrum(st));
    EXPECT_EQ(st.TotalCounts, 0);
    EXPECT_EQ(st.RxSpectrum, InstrumentState::Spectrum{});

    stored[1024] = 1000000;
    writeSpk(folder.path(), stored);
    ASSERT_TRUE(demo.SimulateSpectrum(st));
    EXPECT_GT(st.RxSpectrum[1024], 0);
    EXPECT_EQ(st.TotalCounts, st.RxSpectrum[1024]);
}

TEST(DemoInstrument, MissingOrShortFileIsAFailedReadThatChangesNothing) {
    const struct {
        const char* what;
        qint64 size; // -1: no file
        bool ok;
    } cases[] = {{"no file", -1, false},
                 {"empty", 0, false},
                 {"one byte short", 4105, false},
                 {"exactly long enough", 4106, true},
                 {"longer", 5000, true}};
    for (const auto& c : cases) {
        QTemporaryDir folder;
        if (c.size >= 0)
            writeSpk(folder.path(), std::vector<int32_t>(1025, 500), c.size);
        DemoInstrument demo(folder.path());
        McaProtocol::SpectrumRead st;
        st.RxSpectrum.fill(3);
        st.TotalCounts = 42;
        EXPECT_EQ(demo.SimulateSpectrum(st), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(st.TotalCounts, 42) << c.what;
            EXPECT_EQ(st.RxSpectrum[1024], 3) << c.what;
        }
    }
}

TEST(DemoInstrument, ShippedTestSpectrumHasItsPhotopeakAt140keV) {
    // test.spk is written by the build into the program folder (1 keV per channel).
    QFile file(QStringLiteral(TAVORIN_PROGRAM_DIR "/test.spk"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "build the target test_spk";
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 4106);
    EXPECT_EQ(qFromLittleEndian<qint16>(bytes.constData()), 1024);
    int peak = 0;
    int32_t highest = -1;
    int64_t total = 0;
    for (int i = 1; i <= 1024; ++i) {
        const int32_t v = qFromLittleEndian<qint32>(bytes.constData() + 6 + 4 * i);
        ASSERT_GE(v, 0) << i;
        total += v;
        if (i >= 50 && v > highest) {
            highest = v;
            peak = i;
        }
    }
    EXPECT_GE(peak, 135);
    EXPECT_LE(peak, 145);
    // Most counts lie in the Tc-99m window of NUKLIDY.DAT (126-154 keV), not all of them.
    int64_t window = 0;
    for (int i = 126; i <= 154; ++i)
        window += qFromLittleEndian<qint32>(bytes.constData() + 6 + 4 * i);
    EXPECT_GT(window * 10, total * 3);
    EXPECT_LT(window * 10, total * 9);
}

// The demonstration instrument keeps the counting times: a 10 s count answers 20 spectrum polls,
// each at the time before its half second, ends itself, and its final read shows 10 s. It keeps
// the spectrum after the count, as an MCA does, until a calibration empties it.
TEST(DemoInstrument, CountRunsHalfASecondPerPollUntilTheCountTime) {
    int polls = 0;
    DemoInstrument demo([&](McaProtocol::SpectrumRead& read) {
        ++polls;
        read.RxSpectrum[1] += 1;
        return true;
    });
    int16_t mcaState = 1; // as the link sets it for "CST"
    ASSERT_TRUE(demo.Answer(QStringLiteral("CST"), 10, mcaState));
    std::vector<float> times;
    while (mcaState == 1 && times.size() < 30) {
        ASSERT_TRUE(demo.Answer(QStringLiteral("GS"), 10, mcaState));
        const McaReply poll = demo.Answer(QStringLiteral("GXT0"), 10, mcaState);
        ASSERT_TRUE(poll);
        ASSERT_TRUE(poll.spectrum.has_value());
        EXPECT_EQ(poll.spectrum->RxSpectrum[1], int32_t(times.size() + 1));
        times.push_back(poll.spectrum->RealTime);
    }
    EXPECT_EQ(polls, 20);
    ASSERT_EQ(times.size(), 20u);
    EXPECT_FLOAT_EQ(times.front(), 0);
    EXPECT_FLOAT_EQ(times.back(), 9.5f);
    const McaReply final = demo.Answer(QStringLiteral("GXT1"), 10, mcaState);
    ASSERT_TRUE(final);
    ASSERT_TRUE(final.spectrum.has_value());
    EXPECT_FLOAT_EQ(final.spectrum->RealTime, 10);
    EXPECT_FLOAT_EQ(final.spectrum->LiveTime, 10);
    EXPECT_EQ(final.spectrum->RxSpectrum[1], 20);
    // Outside a count a poll changes nothing and brings no spectrum; a final read brings the
    // last count's.
    const McaReply late = demo.Answer(QStringLiteral("GXT0"), 10, mcaState);
    EXPECT_TRUE(late);
    EXPECT_FALSE(late.spectrum.has_value());
    EXPECT_EQ(polls, 20);
    const McaReply again = demo.Answer(QStringLiteral("GXT1"), 10, mcaState);
    ASSERT_TRUE(again.spectrum.has_value());
    EXPECT_FLOAT_EQ(again.spectrum->RealTime, 10);
    EXPECT_EQ(again.spectrum->RxSpectrum[1], 20);
    // A calibration starts from an empty spectrum; the times stay.
    ASSERT_TRUE(demo.Answer(QStringLiteral("CSZ"), 10, mcaState));
    const McaReply calibrated = demo.Answer(QStringLiteral("GXT1"), 10, mcaState);
    ASSERT_TRUE(calibrated.spectrum.has_value());
    EXPECT_EQ(calibrated.spectrum->RxSpectrum[1], 0);
    EXPECT_FLOAT_EQ(calibrated.spectrum->RealTime, 10);
}

// "CSP" leaves McaState at 2; without a spectrum the poll fails, ends the count and fails its
// final read, while a later read (the export's) is answered.
TEST(DemoInstrument, StopAndMissingSpectrum) {
    bool spectrum = true;
    DemoInstrument demo([&](McaProtocol::SpectrumRead&) { return spectrum; });
    int16_t mcaState = 1;
    demo.Answer(QStringLiteral("CST"), 10, mcaState);
    demo.Answer(QStringLiteral("GS"), 10, mcaState);
    demo.Answer(QStringLiteral("GXT0"), 10, mcaState);
    mcaState = 2; // as the link sets it for "CSP"
    EXPECT_TRUE(demo.Answer(QStringLiteral("CSP"), 10, mcaState));
    EXPECT_EQ(mcaState, 2);
    const McaReply afterStop = demo.Answer(QStringLiteral("GXT1"), 10, mcaState);
    ASSERT_TRUE(afterStop.spectrum.has_value());
    EXPECT_FLOAT_EQ(afterStop.spectrum->RealTime, 0.5f); // the stopped poll's half second

    spectrum = false;
    mcaState = 1;
    demo.Answer(QStringLiteral("CST"), 10, mcaState);
    EXPECT_FALSE(demo.Answer(QStringLiteral("GXT0"), 10, mcaState));
    EXPECT_EQ(mcaState, 0);
    EXPECT_FALSE(demo.Answer(QStringLiteral("GXT1"), 10, mcaState));
    EXPECT_TRUE(demo.Answer(QStringLiteral("GXT1"), 10, mcaState));
}

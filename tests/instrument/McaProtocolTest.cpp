/*
 * Tests for the MCA protocol helpers, which need no port or shared state. BuildCommand turns a
 * keyword, the stored settings and the address into a framed command, together with its status
 * text, the state it expects beforehand and the kind of reply it waits for. AccumulateReply
 * gathers serial chunks until a reply is complete. The Parse functions then take the address,
 * spectrum, start, stop, status, calibration and settings fields out of that text. sampleSettings
 * and spectrumReply supply the shared inputs.
 */
#include "instrument/McaProtocol.h"
#include "core/AppState.h"
#include "core/NumberText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace McaProtocol;

namespace {

// Index 0 of each per-MCA array stays zero, and entries 1 and 2 differ. Tests that switch
// ActiveMca from 1 to 2 can therefore tell which entry a frame was built from.
McaSettings sampleSettings() {
    McaSettings mca;
    mca.ActiveMca = 1;
    mca.CountTime = 300;
    mca.PeakCentre = 512;
    mca.PeakLeft = 480;
    mca.PeakRight = 545;
    mca.Fwhm = 50;
    mca.HighVoltage = {0.0f, 800.0f, 650.4f};
    mca.MinCurrent = {0.0f, 0.1f, 2.5f};
    mca.Gain = {0.0f, 1.5f, 2.25f};
    mca.LldThreshold = {0, 20, 35};
    mca.UldThreshold = {0, 1023, 1000};
    return mca;
}

// A spectrum reply as the MCA sends it: header fields, then values each ended by "|".
QString spectrumReply(const QString& address, int values, int firstValue = 1) {
    // By the later checks, the third number after GXT becomes TotalCounts (123456), the fifth
    // becomes RealTime (12.5) and the sixth becomes LiveTime (12250 read as 12.25).
    QString r = u'!' + address + QStringLiteral("GXT;0;1024;123456;123000;12.5;12250;");
    for (int i = 0; i < values; ++i)
        r += QString::number(firstValue + i) + u'|';
    // The closing CR is what marks the reply as complete for AccumulateReply.
    return r + u'\r';
}

} // namespace

// Every row checks all four Command fields. GA and SA carry no address. CST appends CountTime
// (300). CSZ appends CountTime, PeakCentre, PeakLeft, PeakRight and Fwhm in that order. VN doubles
// the high voltage (800 to 1600). The lowercase "gs" is framed as given and waits for no reply.
TEST(McaProtocol, FrameOfEveryKeyword) {
    const McaSettings mca = sampleSettings();
    const struct {
        const char* name;
        const char* frame;
        const char* lastCommandText; // "" = unchanged
        int16_t stateBefore;
        ReplyKind reply;
    } cases[] = {
        {"GA", "#GA\r", "Čtení adresy MCA", -1, ReplyKind::Address},
        {"SA", "#SA01\r", "Volba MCA", -1, ReplyKind::None},
        {"RES", "#01CRES;0\r", "RESET MCA", -1, ReplyKind::None},
        {"RINV1", "#01SN;RINV=1\r", "", -1, ReplyKind::None},
        {"CST", "#01CST;0;300\r", "START měření", 1, ReplyKind::Start},
        {"CSP", "#01CSP;0\r", "STOP měření", 2, ReplyKind::Stop},
        {"GS", "#01GS\r", "Stav MCA", -1, ReplyKind::Status},
        {"GT", "#01GT;0\r", "Aktuální časy", -1, ReplyKind::None},
        {"GXT0", "#01GXT;0\r", "Čtení spektra ve formátu TXT", -1, ReplyKind::Spectrum},
        {"GXT1", "#01GXT;2,-1\r", "Čtení spektra ve formátu TXT", -1, ReplyKind::Spectrum},
        {"GN;HW", "#01GN;HW\r", "Aktuální nastavení MCA", -1, ReplyKind::Settings},
        {"VN", "#01SN;HV=1600\r", "", -1, ReplyKind::None},
        {"DEMO1", "#01SN;DEMO=1\r", "", -1, ReplyKind::None},
        {"DEMO0", "#01SN;DEMO=0\r", "", -1, ReplyKind::None},
        {"CSZ", "#01CSZ;300;512;480;545;50\r", "", -1, ReplyKind::None},
        {"GSZ", "#01GSZ\r", "", -1, ReplyKind::CalibrationStatus},
        {"SN;HV=0", "#01SN;HV=0\r", "", -1, ReplyKind::None},
        {"gs", "#01gs\r", "", -1, ReplyKind::None}, // keywords are case-sensitive
    };
    for (const auto& c : cases) {
        const Command command = BuildCommand(QString::fromUtf8(c.name), mca, QStringLiteral("01"));
        EXPECT_EQ(command.frame, QString::fromUtf8(c.frame)) << c.name;
        EXPECT_EQ(command.lastCommandText, QString::fromUtf8(c.lastCommandText)) << c.name;
        EXPECT_EQ(command.stateBefore, c.stateBefore) << c.name;
        EXPECT_EQ(command.reply, c.reply) << c.name;
    }
}

// The address is inserted verbatim, so a trailing blank stays and an empty address gives "#GS". SA
// pads ActiveMca to two digits. With MCA 2 selected, VN doubles 650.4 to 1300.8 and rounds it to
// 1301.
TEST(McaProtocol, FramesFollowTheActiveMcaAndTheAddressAsStored) {
    McaSettings mca = sampleSettings();
    mca.ActiveMca = 2;
    EXPECT_EQ(BuildCommand("SA", mca, "01").frame, QStringLiteral("#SA02\r"));
    EXPECT_EQ(BuildCommand("VN", mca, "01").frame, QStringLiteral("#01SN;HV=1301\r"));
    EXPECT_EQ(BuildCommand("GS", mca, "7 ").frame, QStringLiteral("#7 GS\r"));
    EXPECT_EQ(BuildCommand("GS", mca, QString()).frame, QStringLiteral("#GS\r"));
}

// Scaling traced for MCA 1: HV 800*2=1600, MI 0.1*100=10, ZES 1.5*1000=1500, while LLD and ULD are
// copied unchanged. For MCA 2: 650.4 gives 1301, 2.5 gives 250 and 2.25 gives 2250.
TEST(McaProtocol, CombinedSettingsCommandInScaledWholeNumbers) {
    McaSettings mca = sampleSettings();
    EXPECT_EQ(CombinedSettingsCommand(mca),
              QStringLiteral("SN;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023"));
    mca.ActiveMca = 2;
    EXPECT_EQ(CombinedSettingsCommand(mca),
              QStringLiteral("SN;HV=1301;MI=250;ZES=2250;LLD=35;ULD=1000"));
}

// Every cut from 1 to size-1 is tried. The first chunk is never complete and is moved out of rx
// into text. The second chunk completes the reply, leaves the whole joined reply in rx and leaves
// text prefixed with "Ok\r\n".
TEST(McaProtocol, ReplySplitAtEveryOffsetCompletesOnceWithTheJoinedText) {
    const QString reply = spectrumReply("01", 40);
    for (int cut = 1; cut < reply.size(); ++cut) {
        QString rx = reply.left(cut);
        QString text;
        ASSERT_FALSE(AccumulateReply(rx, text)) << cut;
        EXPECT_TRUE(rx.isEmpty());
        rx = reply.mid(cut);
        ASSERT_TRUE(AccumulateReply(rx, text)) << cut;
        EXPECT_EQ(rx, reply);
        EXPECT_EQ(text, QStringLiteral("Ok\r\n") + reply);
    }
}

// A reply counts as complete only when it contains a "!" anywhere and its last character is CR. A
// trailing "\r\n" fails, and junk before the "!" does not.
TEST(McaProtocol, ReplyIsCompleteOnlyWithBangAndClosingCr) {
    const struct {
        const char* text;
        bool complete;
    } cases[] = {
        {"!01GS;0100\r", true}, {"!01GS;0100\r\n", false},
        {"01GS;0100\r", false}, {"!01GS;0100", false},
        {"\r", false},          {"garbage!x\r", true},
    };
    for (const auto& c : cases) {
        QString rx = QString::fromLatin1(c.text);
        QString text;
        EXPECT_EQ(AccumulateReply(rx, text), c.complete) << c.text;
    }
}

// Each hex character becomes four bits, and input shorter than two characters is first
// zero-padded, so "F" gives eight bits. A character outside 0-9 and A-F is copied behind three
// zeros. For example, "a1" gives "000a0001".
TEST(McaProtocol, HexToBits) {
    const struct {
        const char* hex;
        const char* bits;
    } cases[] = {
        {"0100", "0000000100000000"},
        {"FFFF", "1111111111111111"},
        {"0080", "0000000010000000"},
        {"F", "00001111"},
        {"", "00000000"},
        {"a1", "000a0001"},
        {"1\r", "0000001\r"},
        {"9A", "10011010"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexToBits(QString::fromLatin1(c.hex)), QString::fromLatin1(c.bits)) << c.hex;
}

// The address is read from behind "!GA" even when an earlier reply precedes it. It is padded with
// blanks to two characters, which matches the "7 " form that BuildCommand inserts verbatim.
TEST(McaProtocol, AddressFromTheGaReply) {
    const struct {
        const char* reply;
        const char* address;
    } cases[] = {
        {"!GA01\r", "01"},
        {"!GA7\r", "7 "},
        {"!GA\r", "  "},
        {"!01GS;0100\r!GA05\r", "05"}, // leftovers of an earlier reply in front
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAddress(QString::fromLatin1(c.reply)), QString::fromLatin1(c.address))
            << c.reply;
}

// Channel 1024 is preset to 77 and must keep that value. Of the 1024 values sent, only channels
// 1..1023 are written.
TEST(McaProtocol, SpectrumReplyFillsChannelsUpTo1023AndTheTimes) {
    SpectrumRead st;
    st.RxSpectrum[1024] = 77;
    ASSERT_TRUE(ParseSpectrum(spectrumReply("01", 1024, 1), "01", st));
    EXPECT_EQ(st.TotalCounts, 123456);
    EXPECT_FLOAT_EQ(st.RealTime, 12.5f);
    EXPECT_FLOAT_EQ(st.LiveTime, 12.25f);
    for (int i = 1; i <= 1023; ++i)
        ASSERT_EQ(st.RxSpectrum[size_t(i)], i) << i;
    EXPECT_EQ(st.RxSpectrum[1024], 77);
}

// Channels are preset to -1 so any untouched channel shows. For another address, ParseSpectrum
// returns false and writes nothing. Ten values fill channels 1..10 with 5..14 and leave channel 11
// alone. A final value without "|" is dropped. Oversized values clamp to 2147483647. A header
// alone still returns true.
TEST(McaProtocol, SpectrumReplyOfOddShapes) {
    const struct {
        const char* what;
        QString reply;
        bool marker;
        int channel; // channel to look at
        int32_t expected;
    } cases[] = {
        {"other address", spectrumReply("02", 1024, 5), false, 1, -1},
        {"short: ten values", spectrumReply("01", 10, 5), true, 10, 14},
        {"short: rest kept", spectrumReply("01", 10, 5), true, 11, -1},
        {"too many values", spectrumReply("01", 1500, 1), true, 1023, 1023},
        {"value without bar at the end", QStringLiteral("!01GXT;0;0;9;9;1;1000;5|6\r"), true, 2,
         -1},
        {"blanks and decimals", QStringLiteral("!01GXT;0;0;9;9;1;1000; 7|2.5|3.5|x|\r"), true, 1,
         7},
        {"decimal halves to even", QStringLiteral("!01GXT;0;0;9;9;1;1000; 7|2.5|3.5|x|\r"), true, 2,
         2},
        {"decimal halves to even (odd)", QStringLiteral("!01GXT;0;0;9;9;1;1000; 7|2.5|3.5|x|\r"),
         true, 3, 4},
        {"no number", QStringLiteral("!01GXT;0;0;9;9;1;1000; 7|2.5|3.5|x|\r"), true, 4, 0},
        {"beyond 32 bits", QStringLiteral("!01GXT;0;0;9;9;1;1000;99999999999|\r"), true, 1,
         2147483647},
        {"leftovers in front", QStringLiteral("!01GS;0100\r") + spectrumReply("01", 3, 40), true, 2,
         41},
        {"header only", QStringLiteral("!01GXT;0;0;9;9;1\r"), true, 1, -1},
    };
    for (const auto& c : cases) {
        SpectrumRead st;
        // The -1 fill makes "not written" distinguishable from any parsed value, including 0.
        st.RxSpectrum.fill(-1);
        EXPECT_EQ(ParseSpectrum(c.reply, "01", st), c.marker) << c.what;
        EXPECT_EQ(st.RxSpectrum[size_t(c.channel)], c.expected) << c.what;
        EXPECT_EQ(st.RxSpectrum[1024], -1) << c.what;
    }
}

// Awkward channel values, each read as a value of its own was always read: plain digits (up to
// nine) as they are, anything else (a sign, blanks, a decimal, a tenth digit, other digits than
// ASCII, an empty value) the general way, rounded half to even and held to 32 bits.
TEST(McaProtocol, AwkwardChannelValuesAreReadAsTheyAlwaysWere) {
    // Each value lands in its own channel, starting at 1. After the last value, the next channel
    // must still be -1, which shows that exactly one channel is written per value.
    const char16_t* values[] = {u"0",           u"7",
                                u"000000042",   u"999999999",
                                u"1234567890",  u"0000000000",
                                u"99999999999", u"",
                                u"+5",          u"-3",
                                u" 7",          u"7 ",
                                u"2.5",         u"3.5",
                                u"-2.5",        u"1e3",
                                u"x",           u"12x",
                                u"x12",         u"٣",
                                u"１２",        u"4\r5",
                                u"\t9",         u"0.49999",
                                u"2147483648",  u"-99999999999",
                                u"5,5",         u".5",
                                u"1.",          u"--1"};
    QString reply = QStringLiteral("!01GXT;0;1024;1;1;1;1000;");
    for (const char16_t* v : values)
        reply += QString::fromUtf16(v) + u'|';
    reply += u'\r';
    SpectrumRead st;
    st.RxSpectrum.fill(-1);
    ASSERT_TRUE(ParseSpectrum(reply, "01", st));
    int channel = 1;
    for (const char16_t* v : values) {
        const QString text = QString::fromUtf16(v);
        // Nine digits at most, because 999999999 always fits in int32 and toInt cannot overflow. A
        // tenth digit such as 2147483648 must take the clamped general path.
        bool plain = !text.isEmpty() && text.size() <= 9;
        for (QChar c : text)
            plain = plain && c >= u'0' && c <= u'9';
        const int32_t expected =
            plain ? text.toInt() : NumberText::RoundHalfEven(NumberText::LeadingNumber(text));
        EXPECT_EQ(st.RxSpectrum[size_t(channel)], expected) << "\"" << text.toStdString() << '"';
        ++channel;
    }
    EXPECT_EQ(st.RxSpectrum[size_t(channel)], -1);
}

// 4321 is closed by ";" and is read. "3.5" ends at the CR, so RealTime is skipped, and LiveTime,
// which never appears, keeps its preset 99 as well.
TEST(McaProtocol, SpectrumHeaderFieldsAreReadAsFarAsTheyGo) {
    SpectrumRead st;
    st.RealTime = 99;
    st.LiveTime = 99;
    ASSERT_TRUE(ParseSpectrum(QStringLiteral("!01GXT;0;0;4321;0;3.5\r"), "01", st));
    EXPECT_EQ(st.TotalCounts, 4321);
    EXPECT_FLOAT_EQ(st.RealTime, 99.0f); // field 5 is not closed by a ";"
    EXPECT_FLOAT_EQ(st.LiveTime, 99.0f);
}

// A start reply of "0" means started. Text beginning with E is a refusal, and the whole text
// becomes the code. "busy" means a count is already running. A stop reply of "NA" is what
// StopFoundNoCount reports as true.
TEST(McaProtocol, StartStopAndStatusReplies) {
    const struct {
        const char* reply;
        StartReply::Outcome outcome;
        const char* code;
    } starts[] = {
        {"!01CST;0\r", StartReply::Outcome::Started, ""},
        {"!01CST;E12\r", StartReply::Outcome::Refused, "E12"},
        {"!01CST;E\r", StartReply::Outcome::Refused, "E"},
        {"!01CST;busy\r", StartReply::Outcome::Busy, ""},
    };
    for (const auto& c : starts) {
        const StartReply r = ParseStartReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(r.outcome, c.outcome) << c.reply;
        EXPECT_EQ(r.errorCode, QString::fromLatin1(c.code)) << c.reply;
    }
    EXPECT_TRUE(StopFoundNoCount("!01CSP;NA\r"));
    EXPECT_FALSE(StopFoundNoCount("!01CSP;0\r"));

    // Counting is read from the eighth character of HexToBits of the status word. For example,
    // 0100 gives 0000000100000000, where that character is 1, and FEFF gives 1111111011111111,
    // where it is 0. A reply that is not GS gives nullopt.
    const struct {
        const char* reply;
        std::optional<bool> counting;
    } statuses[] = {
        {"!01GS;0100\r", true}, {"!01GS;0000\r", false}, {"!01GS;0080\r", false},
        {"!01GS;0180\r", true}, {"!01GS;FEFF\r", false}, {"!01XX;0100\r", std::nullopt},
    };
    for (const auto& c : statuses)
        EXPECT_EQ(ParseStatusReply(QString::fromLatin1(c.reply)), c.counting) << c.reply;
}

// The fields after "GSZ;" are status, result, peak and gain change, and the last one takes the
// rest of the line, including any ";". Missing or empty fields become "?". Any other keyword gives
// nullopt.
TEST(McaProtocol, CalibrationStatusFields) {
    const struct {
        const char* reply;
        bool found;
        const char* status;
        const char* result;
        const char* peak;
        const char* gain;
    } cases[] = {
        {"!01GSZ;0;1;512;+3.5%\r", true, "0", "1", "512", "+3.5%"},
        {"!01GSZ;1;0;498;-0.2;x\r", true, "1", "0", "498", "-0.2;x"},
        {"!01GSZ;1\r", true, "1", "?", "?", "?"},
        {"!01GSZ;;2;7\r", true, "?", "2", "7", "?"},
        {"!01GS;0100\r", false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        const auto s = ParseCalibrationStatus(QString::fromLatin1(c.reply));
        ASSERT_EQ(s.has_value(), c.found) << c.reply;
        if (!s)
            continue;
        EXPECT_EQ(s->status, QString::fromLatin1(c.status)) << c.reply;
        EXPECT_EQ(s->result, QString::fromLatin1(c.result)) << c.reply;
        EXPECT_EQ(s->peak, QString::fromLatin1(c.peak)) << c.reply;
        EXPECT_EQ(s->gainChange, QString::fromLatin1(c.gain)) << c.reply;
    }
}

// The scaling of CombinedSettingsCommand is undone here: HV 1600/2=800, MI 10/100=0.1 and ZES
// 1500/1000=1.5. A value not followed by ";" is not taken, and keys that never appear stay empty.
TEST(McaProtocol, SettingsReplyScalesAndSkipsUnclosedValues) {
    const SettingsReply s =
        ParseSettingsReply("!01GN;HW;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023;R50R=0;\r");
    EXPECT_EQ(s.lld, int16_t(20));
    EXPECT_EQ(s.uld, int16_t(1023));
    EXPECT_FLOAT_EQ(*s.minCurrent, 0.1f);
    EXPECT_FLOAT_EQ(*s.gain, 1.5f);
    EXPECT_FLOAT_EQ(*s.highVoltage, 800.0f);

    const SettingsReply partial = ParseSettingsReply("!01GN;HW;LLD=20;HV=1600\r");
    EXPECT_EQ(partial.lld, int16_t(20));
    EXPECT_FALSE(partial.highVoltage); // not followed by ";"
    EXPECT_FALSE(partial.uld);
    EXPECT_FALSE(partial.gain);
    EXPECT_FALSE(partial.minCurrent);
}

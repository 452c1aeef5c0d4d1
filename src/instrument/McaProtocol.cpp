/*
 * Turns command keywords and settings into text frames, and picks replies apart, without any I/O.
 * BuildCommand frames most commands as "#" + address + text + CR. AccumulateReply decides when the
 * received text is a complete reply. Each parser finds its marker and reads fields by position or
 * key. The settings parser divides by the same factors CombinedSettingsCommand multiplies by (HV
 * ×2, MI ×100, ZES ×1000). Numbers are written in the C locale and read with "." as the decimal
 * point.
 */
#include "instrument/McaProtocol.h"

#include "core/AppState.h"
#include "core/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace McaProtocol {

namespace {

constexpr QChar Cr = u'\r';

// Numbers in command texts: rounded, no sign for positive values, no separators ("#0").
QString wholeNumber(double value) {
    if (!std::isfinite(value))
        value = 0; // never "inf" or "nan" on the line
    // Formatted in the C locale, so the text never depends on the user's regional number settings.
    return NumberText::Format(value, QStringLiteral("#0"), QLocale::c());
}

// A number on the MCA line: the longest leading decimal number of the text, "." as the point.
double lineNumber(QStringView text) {
    return NumberText::LeadingNumber(text.toString());
}

int16_t toInt16(double value) {
    // Rounds half to even and then clamps into the int16_t range; for example 40000.0 becomes
    // 32767.
    const int rounded = NumberText::RoundHalfEven(value);
    return int16_t(std::clamp(rounded, int(std::numeric_limits<int16_t>::min()),
                              int(std::numeric_limits<int16_t>::max())));
}

// A channel value that is not plain digits (or has more than nine): the general reading.
int32_t channelValue(QStringView text) {
    // For example "12.5" reads as 12.5 and rounds half to even to 12.
    return NumberText::RoundHalfEven(lineNumber(text));
}

// Plain digits of a channel value, at most this many, are read as they are scanned.
constexpr int PlainDigitsMax = 9;

int activeIndex(const McaSettings& mca) {
    // Any ActiveMca other than 2 selects index 1, so the settings arrays are never indexed out of
    // range here.
    return mca.ActiveMca == 2 ? 2 : 1;
}

} // namespace

// GA and SA return early and carry no address. Every other name gets text from the chain below and
// is framed with the address. A name not in the table is sent verbatim.
Command BuildCommand(const QString& name, const McaSettings& mca, const QString& address) {
    Command c;
    QString text;
    if (name == u"GA") {
        c.frame = QStringLiteral("#GA") + Cr;
        c.lastCommandText = QStringLiteral("Čtení adresy MCA");
        c.reply = ReplyKind::Address;
        return c;
    }
    if (name == u"SA") {
        // ActiveMca is zero-padded to two digits; for example 2 gives "#SA02" + CR.
        c.frame = QStringLiteral("#SA") +
                  QStringLiteral("%1").arg(int(mca.ActiveMca), 2, 10, QChar(u'0')) + Cr;
        c.lastCommandText = QStringLiteral("Volba MCA");
        return c;
    }
    const int n = activeIndex(mca);
    if (name == u"RES") {
        text = QStringLiteral("CRES;0");
        c.lastCommandText = QStringLiteral("RESET MCA");
    } else if (name == u"RINV1") {
        text = QStringLiteral("SN;RINV=1");
    } else if (name == u"CST") {
        text = QStringLiteral("CST;0;") + wholeNumber(mca.CountTime);
        c.lastCommandText = QStringLiteral("START měření");
        c.stateBefore = 1;
        c.reply = ReplyKind::Start;
    } else if (name == u"CSP") {
        text = QStringLiteral("CSP;0");
        c.lastCommandText = QStringLiteral("STOP měření");
        c.stateBefore = 2;
        c.reply = ReplyKind::Stop;
    } else if (name == u"GS") {
        text = QStringLiteral("GS");
        c.lastCommandText = QStringLiteral("Stav MCA");
        c.reply = ReplyKind::Status;
    } else if (name == u"GT") {
        text = QStringLiteral("GT;0");
        c.lastCommandText = QStringLiteral("Aktuální časy");
    } else if (name == u"GXT0" || name == u"GXT1") {
        text = name == u"GXT0" ? QStringLiteral("GXT;0") : QStringLiteral("GXT;2,-1");
        c.lastCommandText = QStringLiteral("Čtení spektra ve formátu TXT");
        c.reply = ReplyKind::Spectrum;
    } else if (name == u"GN;HW") {
        text = QStringLiteral("GN;HW");
        c.lastCommandText = QStringLiteral("Aktuální nastavení MCA");
        c.reply = ReplyKind::Settings;
    } else if (name == u"VN") {
        // For example HighVoltage 650 gives "SN;HV=1300".
        text = QStringLiteral("SN;HV=") + wholeNumber(2.0 * double(mca.HighVoltage[n]));
    } else if (name == u"DEMO1") {
        text = QStringLiteral("SN;DEMO=1");
    } else if (name == u"DEMO0") {
        text = QStringLiteral("SN;DEMO=0");
    } else if (name == u"CSZ") {
        text = QStringLiteral("CSZ;") + wholeNumber(mca.CountTime) + u';' +
               wholeNumber(mca.PeakCentre) + u';' + wholeNumber(mca.PeakLeft) + u';' +
               wholeNumber(mca.PeakRight) + u';' + wholeNumber(mca.Fwhm);
    } else if (name == u"GSZ") {
        text = QStringLiteral("GSZ");
        c.reply = ReplyKind::CalibrationStatus;
    } else {
        text = name;
    }
    // For example, address "01" with "GS" gives "#01GS" + CR; before the first GA the address is
    // empty and the frame is "#GS" + CR.
    c.frame = u'#' + address + text + Cr;
    return c;
}

// For example HV 650, MI 0.5, Gain 1.25, LLD 20 and ULD 1000 give
// "SN;HV=1300;MI=50;ZES=1250;LLD=20;ULD=1000".
QString CombinedSettingsCommand(const McaSettings& mca) {
    const int n = activeIndex(mca);
    return QStringLiteral("SN;HV=") + wholeNumber(2.0 * double(mca.HighVoltage[n])) +
           QStringLiteral(";MI=") + wholeNumber(100.0 * double(mca.MinCurrent[n])) +
           QStringLiteral(";ZES=") + wholeNumber(1000.0 * double(mca.Gain[n])) +
           QStringLiteral(";LLD=") + wholeNumber(mca.LldThreshold[n]) + QStringLiteral(";ULD=") +
           wholeNumber(mca.UldThreshold[n]);
}

bool AccumulateReply(QString& rxBuffer, QString& replyText) {
    replyText += rxBuffer;
    rxBuffer.clear();
    // Completion needs the last character to be CR and a "!" anywhere; a CR that arrived in an
    // earlier chunk does not count once more text follows it.
    if (replyText.isEmpty() || replyText.back() != Cr || !replyText.contains(u'!'))
        return false;
    rxBuffer = replyText;
    replyText.prepend(QStringLiteral("Ok\r\n"));
    return true;
}

// Only uppercase A–F are converted. For example "1" becomes "0001" and is then padded to
// "00000001"; "0100" becomes sixteen digits.
QString HexToBits(const QString& text) {
    static const char* const nibbles[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                            "0110", "0111", "1000", "1001", "1010", "1011",
                                            "1100", "1101", "1110", "1111"};
    QString bits;
    bits.reserve(text.size() * 4 + 8);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            bits += QLatin1String(nibbles[u - u'0']);
        else if (u >= u'A' && u <= u'F')
            bits += QLatin1String(nibbles[u - u'A' + 10]);
        else
            bits += c;
    }
    if (bits.size() < 8)
        bits.prepend(QString(8 - bits.size(), u'0'));
    return bits;
}

QString ParseAddress(const QString& reply) {
    // The address follows "!GA"; a reply that does not start with it (leftovers of an earlier
    // exchange in front) still yields the right address.
    const qsizetype marker = reply.indexOf(QLatin1String("!GA"));
    // Without the marker, reading starts at index 3, the position the address would have after a
    // leading "!GA".
    const qsizetype from = marker >= 0 ? marker + 3 : 3;
    QString address;
    // At most two characters are taken, stopping at CR, and short results are padded with blanks;
    // for example "!GA5" + CR gives "5 ".
    for (qsizetype i = from; i < reply.size() && address.size() < 2 && reply[i] != Cr; ++i)
        address += reply[i];
    while (address.size() < 2)
        address += u' ';
    return address;
}

bool ParseSpectrum(const QString& reply, const QString& address, SpectrumRead& read) {
    const QString marker = u'!' + address + QStringLiteral("GXT;");
    const qsizetype at = reply.indexOf(marker);
    if (at < 0)
        return false;
    // Field k lies between the k-th and the (k+1)-th ";", the first ";" being the one after
    // "GXT"; the channel values follow the 7th, each ended by "|".
    const QChar* text = reply.constData();
    const qsizetype n = reply.size();
    qsizetype i = at + marker.size();
    int field = 1;
    qsizetype fieldStart = i;
    // Only fields 3, 5 and 6 are stored; field 6 is divided by 1000, so 12500 gives a LiveTime of
    // 12.5.
    for (; i < n && field < 7; ++i) {
        if (text[i] != u';')
            continue;
        const QStringView value(text + fieldStart, i - fieldStart);
        switch (field) {
        case 3:
            read.TotalCounts = NumberText::RoundHalfEven(lineNumber(value));
            break;
        case 5:
            read.RealTime = NumberText::ToSingle(lineNumber(value));
            break;
        case 6:
            read.LiveTime = NumberText::ToSingle(lineNumber(value) / 1000.0);
            break;
        default:
            break;
        }
        ++field;
        fieldStart = i + 1;
    }
    // With fewer than seven ";" the reply still counts as found; the fields seen so far are stored
    // and no channel is touched.
    if (field < 7)
        return true;
    // i is just past the 7th ";" now. A value is read as its digits are scanned, in the pass that
    // finds its "|"; only a value that is not plain digits is read again, the general way.
    for (int channel = 1; channel <= 1023 && i < n; ++channel) {
        const qsizetype start = i;
        uint32_t value = 0;
        for (; i < n; ++i) {
            // The unsigned subtraction makes every non-digit wrap past 9, so a single comparison
            // rejects characters on both sides of the digit range.
            const uint32_t digit = uint32_t(text[i].unicode()) - u'0';
            if (digit > 9)
                break;
            value = value * 10 + digit;
        }
        const qsizetype digits = i - start;
        // Fast path: 1 to 9 digits closed by "|". Nine digits top out at 999999999, which fits in
        // both uint32_t and int32_t.
        if (i < n && text[i] == u'|' && digits > 0 && digits <= PlainDigitsMax) {
            read.RxSpectrum[size_t(channel)] = int32_t(value);
            ++i;
            continue;
        }
        // Slow path: skip to the "|" and read the whole text; for example a ten-digit value or
        // "12.5" goes through channelValue.
        while (i < n && text[i] != u'|')
            ++i;
        if (i >= n)
            break; // a value without its "|" is not read
        read.RxSpectrum[size_t(channel)] = channelValue(QStringView(text + start, i - start));
        ++i;
    }
    return true;
}

StartReply ParseStartReply(const QString& reply) {
    StartReply r;
    // The code runs from the "E" (marker position + 4) up to, but not including, the final
    // character; for example "...CST;E12" + CR gives "E12".
    const qsizetype refused = reply.indexOf(QLatin1String("CST;E"));
    if (refused >= 0) {
        r.outcome = StartReply::Outcome::Refused;
        // The code runs from its "E" to the reply's last character, which is the closing CR.
        const qsizetype from = refused + 4;
        r.errorCode = reply.mid(from, std::max<qsizetype>(0, reply.size() - 1 - from));
    } else if (reply.contains(QLatin1String("CST;busy"))) {
        r.outcome = StartReply::Outcome::Busy;
    }
    return r;
}

bool StopFoundNoCount(const QString& reply) {
    return reply.contains(QLatin1String("CSP;NA"));
}

std::optional<bool> ParseStatusReply(const QString& reply) {
    const qsizetype at = reply.indexOf(QLatin1String("GS;"));
    if (at < 0)
        return std::nullopt;
    // Bit 0x0100 of the status word: counting in progress.
    const QString bits = HexToBits(reply.mid(at + 3, 4));
    return bits.size() >= 8 && bits[7] == u'1';
}

std::optional<CalibrationStatus> ParseCalibrationStatus(const QString& reply) {
    const qsizetype at = reply.indexOf(QLatin1String("GSZ"));
    if (at < 0)
        return std::nullopt;
    CalibrationStatus s;
    // Positions of the first four ";" after the marker.
    qsizetype semicolon[4] = {-1, -1, -1, -1};
    int found = 0;
    // status and result are the single characters after the first and second ";". "?" stands when
    // a ";" is missing or directly followed by ";" or CR.
    for (qsizetype i = at + 3; i < reply.size() && found < 4; ++i)
        if (reply[i] == u';')
            semicolon[found++] = i;
    auto character = [&](qsizetype pos) -> QString {
        if (pos < 0 || pos + 1 >= reply.size())
            return QStringLiteral("?");
        const QChar c = reply[pos + 1];
        return (c == u';' || c == Cr) ? QStringLiteral("?") : QString(c);
    };
    auto upTo = [&](qsizetype from, QChar stop) {
        qsizetype end = from;
        while (end < reply.size() && reply[end] != stop && reply[end] != Cr)
            ++end;
        return reply.mid(from, end - from);
    };
    s.status = character(semicolon[0]);
    s.result = character(semicolon[1]);
    if (semicolon[2] >= 0)
        s.peak = upTo(semicolon[2] + 1, u';');
    if (semicolon[3] >= 0)
        s.gainChange = upTo(semicolon[3] + 1, Cr);
    return s;
}

SettingsReply ParseSettingsReply(const QString& reply) {
    // Only the first occurrence of the key is used, and its value must be ended by ";". A value
    // that runs to the end of the reply stays unset.
    auto value = [&](QLatin1String key) -> std::optional<double> {
        const qsizetype at = reply.indexOf(key);
        if (at < 0)
            return std::nullopt;
        const qsizetype from = at + key.size();
        const qsizetype end = reply.indexOf(u';', from);
        if (end < 0)
            return std::nullopt;
        return lineNumber(QStringView(reply).mid(from, end - from));
    };
    SettingsReply s;
    if (auto v = value(QLatin1String("LLD=")))
        s.lld = toInt16(*v);
    if (auto v = value(QLatin1String("ULD=")))
        s.uld = toInt16(*v);
    if (auto v = value(QLatin1String("MI=")))
        s.minCurrent = NumberText::ToSingle(*v / 100.0);
    if (auto v = value(QLatin1String("ZES=")))
        s.gain = NumberText::ToSingle(*v / 1000.0);
    if (auto v = value(QLatin1String("HV=")))
        s.highVoltage = NumberText::ToSingle(*v / 2.0);
    return s;
}

} // namespace McaProtocol

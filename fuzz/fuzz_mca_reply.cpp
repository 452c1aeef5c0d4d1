// The MCA's replies: pieces joined until a reply is complete, then every reply parser.
#include "FuzzCheck.h"

#include "core/AppState.h"
#include "core/TextFile.h"
#include "instrument/McaProtocol.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte sets the size of the pieces the reply arrives in (1 to 64 bytes).
    const size_t piece = size_t(data[0] % 64) + 1;
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);

    QString rxBuffer;
    QString replyText;
    QString joined;
    bool complete = false;
    // The pieces are fed one at a time as they would arrive; the loop stops at the first complete
    // reply, so any bytes after it are never fed. With a first byte of 3 the pieces are 4 bytes
    // long.
    for (qsizetype at = 0; at < bytes.size() && !complete; at += qsizetype(piece)) {
        rxBuffer = TextFile::Decode(bytes.mid(at, qsizetype(piece)));
        joined += rxBuffer;
        complete = McaProtocol::AccumulateReply(rxBuffer, replyText);
        // Until a reply is complete, AccumulateReply must empty rxBuffer and keep everything
        // received so far in replyText.
        if (!complete)
            FUZZ_CHECK(rxBuffer.isEmpty() && replyText == joined);
    }
    // The parsers get the incomplete text when no reply completed, so they also see cut-off
    // replies.
    const QString reply = complete ? rxBuffer : joined;
    if (complete) {
        FUZZ_CHECK(reply == joined);
        // On completion replyText starts with "Ok\r\n" followed by the whole reply, and the reply
        // itself is left in rxBuffer.
        FUZZ_CHECK(replyText == QStringLiteral("Ok\r\n") + joined);
        FUZZ_CHECK(reply.endsWith(u'\r') && reply.contains(u'!'));
    }

    const QString address = McaProtocol::ParseAddress(reply);
    // ParseAddress must give two characters for any input, including an empty one.
    FUZZ_CHECK(address.size() == 2);
    McaProtocol::SpectrumRead state;
    // The -1 marks show whether channel 0 or 1024 was written; a successful parse must leave both
    // alone.
    state.RxSpectrum.fill(-1);
    if (McaProtocol::ParseSpectrum(reply, address, state)) {
        FUZZ_CHECK(std::isfinite(state.RealTime) && std::isfinite(state.LiveTime));
        FUZZ_CHECK(state.RxSpectrum[0] == -1 && state.RxSpectrum[1024] == -1);
    }
    // Parsing again with the address "01" runs the parser when the reply's own address does not
    // match.
    McaProtocol::ParseSpectrum(reply, QStringLiteral("01"), state);
    const auto start = McaProtocol::ParseStartReply(reply);
    if (start.outcome == McaProtocol::StartReply::Outcome::Refused)
        FUZZ_CHECK(start.errorCode.size() < reply.size());
    McaProtocol::StopFoundNoCount(reply);
    McaProtocol::ParseStatusReply(reply);
    McaProtocol::ParseCalibrationStatus(reply);
    // HexToBits must give at least 8 bits for any text of up to 64 characters, the empty one
    // included.
    FUZZ_CHECK(McaProtocol::HexToBits(reply.left(64)).size() >= 8);
    const auto settings = McaProtocol::ParseSettingsReply(reply);
    for (const auto& value : {settings.highVoltage, settings.minCurrent, settings.gain})
        FUZZ_CHECK(!value || std::isfinite(*value));

    // What is read from a reply goes back to the MCA in commands: never "inf" or "nan".
    McaSettings mca;
    mca.ActiveMca = 1;
    if (settings.highVoltage)
        mca.HighVoltage[1] = *settings.highVoltage;
    if (settings.gain)
        mca.Gain[1] = *settings.gain;
    if (settings.minCurrent)
        mca.MinCurrent[1] = *settings.minCurrent;
    const QString command = McaProtocol::CombinedSettingsCommand(mca);
    FUZZ_CHECK(!command.contains(QStringLiteral("inf")) &&
               !command.contains(QStringLiteral("nan")));
    return 0;
}

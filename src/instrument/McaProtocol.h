#pragma once

#include "core/AppState.h"

#include <QString>

#include <cstdint>
#include <optional>

// The MCA's text protocol as pure functions: frames out, replies in. Nothing here touches a
// port, a clock or a dialog; McaLink puts them together.
namespace McaProtocol {

// Which parser a command's reply goes to.
enum class ReplyKind { None, Address, Spectrum, Start, Stop, Status, CalibrationStatus, Settings };

struct Command {
    QString frame;            // "#" + address + command text + CR
    QString lastCommandText;  // empty: LastCommandText stays as it is
    int16_t stateBefore = -1; // McaState set before sending; -1: unchanged
    ReplyKind reply = ReplyKind::None;
};

// The frame of a keyword of the command table, or of a literal command text.
Command BuildCommand(const QString& name, const McaSettings& mca, const QString& address);

// "SN;HV=...;MI=...;ZES=...;LLD=...;ULD=..." from the settings of the active MCA.
QString CombinedSettingsCommand(const McaSettings& mca);

// Appends rxBuffer to replyText and empties rxBuffer. When the joined text holds a "!" and ends
// with CR the reply is complete: rxBuffer becomes the whole reply, replyText "Ok" CR LF + reply,
// and the result is true.
bool AccumulateReply(QString& rxBuffer, QString& replyText);

// "0".."9", "A".."F" to four binary digits each, anything else copied; padded to 8 on the left.
QString HexToBits(const QString& text);

// GA: the two address characters after "!GA" (blank-padded).
QString ParseAddress(const QString& reply);

// A spectrum as one reply carried it: its total, its times and channels 1..1024.
struct SpectrumRead {
    int32_t TotalCounts = 0;
    float RealTime = 0;
    float LiveTime = 0;
    InstrumentState::Spectrum RxSpectrum{};
};

// GXT0/GXT1: TotalCounts, RealTime, LiveTime and RxSpectrum(1..1023) from a reply that holds
// "!" + address + "GXT;". False (read unchanged) without that marker. Values past channel 1023
// are ignored; a short reply leaves the remaining channels as they were.
bool ParseSpectrum(const QString& reply, const QString& address, SpectrumRead& read);

struct StartReply {
    enum class Outcome { Started, Refused, Busy } outcome = Outcome::Started;
    QString errorCode; // with Refused: the code as sent, "E" included
};
StartReply ParseStartReply(const QString& reply);

// CSP: true when the MCA answers that no count is running ("CSP;NA").
bool StopFoundNoCount(const QString& reply);

// GS: whether the status word says a count is running; nullopt when the reply holds no status.
std::optional<bool> ParseStatusReply(const QString& reply);

struct CalibrationStatus {
    QString status = QStringLiteral("?");     // "Status"
    QString result = QStringLiteral("?");     // "Flaf"
    QString peak = QStringLiteral("?");       // "Pik_S"
    QString gainChange = QStringLiteral("?"); // "Změna zesílení"
};
// GSZ: nullopt when the reply holds no "GSZ".
std::optional<CalibrationStatus> ParseCalibrationStatus(const QString& reply);

// GN;HW, already scaled: volts, µA, gain, channels. A key that is missing, or whose value is not
// followed by a ";", stays unset.
struct SettingsReply {
    std::optional<float> highVoltage;
    std::optional<float> minCurrent;
    std::optional<float> gain;
    std::optional<int16_t> lld;
    std::optional<int16_t> uld;
};
SettingsReply ParseSettingsReply(const QString& reply);

} // namespace McaProtocol

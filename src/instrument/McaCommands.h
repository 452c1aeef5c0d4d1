#pragma once

#include "instrument/McaProtocol.h"

#include <QString>

#include <cstdint>
#include <optional>

// What one command brought back: whether its reply came, the exchange as the hardware log shows
// it, and what the reply said, parsed. A spectrum or a calibration status is there only when the
// reply held one.
struct McaReply {
    bool answered = false;
    QString lastCommandText; // the last keyword of the command table sent so far ("GA", "CST" ...)
    QString frame;           // the command as it went out
    QString replyText;       // "Ok" CR LF + the reply when it was complete, else what had come
    std::optional<McaProtocol::SpectrumRead> spectrum;               // GXT0, GXT1
    std::optional<McaProtocol::CalibrationStatus> calibrationStatus; // GSZ

    explicit operator bool() const { return answered; }
};

// The one way to talk to the MCA, as a count sees it: send a command of the command table ("CST",
// "GS", "GXT0", "GXT1", "CSP" ...) and get back its reply as a value. Whether the MCA counts
// (McaState) is kept in the instrument state. McaLink is the program's one; tests script their
// own.
class McaCommands {
public:
    virtual ~McaCommands() = default;

    // Answered when a complete reply arrived within the reply time (in the demonstration build:
    // when the demonstration instrument answered).
    virtual McaReply SendMcaCommand(const QString& name) = 0;
};

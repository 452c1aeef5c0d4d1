#pragma once

#include <QString>

// The one way to talk to the MCA, as a count sees it: send a command of the command table ("CST",
// "GS", "GXT0", "GXT1", "CSP" ...) and learn whether it was answered; the reply is parsed into
// the instrument state. McaLink is the program's one; tests script their own.
class McaCommands {
public:
    virtual ~McaCommands() = default;

    // True when a complete reply arrived within the reply time (in the demonstration build: when
    // the demonstration instrument answered).
    virtual bool SendMcaCommand(const QString& name) = 0;
};

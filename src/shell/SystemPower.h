#pragma once

#include <QString>

// Switching the computer off. The real one asks the operating system (LogindPower); tests record
// the request.
class SystemPower {
public:
    virtual ~SystemPower() = default;

    // Asks the system to shut down and switch the computer off, and returns at once; the shutdown
    // proceeds on its own. False, with the system's reason, when the request was refused.
    virtual bool PowerOff(QString* reason) = 0;
};

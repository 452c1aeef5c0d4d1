#pragma once

#include "shell/SystemPower.h"

// Switches the computer off through systemd-logind (org.freedesktop.login1.Manager.PowerOff on
// the system bus), as a desktop session's own "Power off" does. Without a system bus it runs
// "systemctl poweroff". The request never asks for a password: whether it is allowed is decided
// by the system's policy for the user running the program (README, "Leaving the program").
class LogindPower final : public SystemPower {
public:
    bool PowerOff(QString* reason) override;
};

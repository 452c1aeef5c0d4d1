#pragma once

#include "core/AppState.h"
#include "core/Command.h"

#include <QString>

// The access gate of the command dispatcher: who may press which lvButtons_H1 element.
namespace AccessRights {

// Position (1..4) of the rights character that guards a command, 0 when none does.
// KitStartOrNew is guarded by position 1 while its caption is "Start", by position 2 otherwise.
int GuardPosition(Command command, const QString& button3Caption);

// True when the command may run for the logged-in user; help and login always may.
bool Allowed(const ShellState& shell, Command command, const QString& button3Caption);

// The instrument switch needs a login and no right.
bool LoggedIn(const ShellState& shell);

} // namespace AccessRights

#pragma once

#include "core/AppState.h"
#include "core/Command.h"

#include <QString>

// The access gate of the command dispatcher: who may press which lvButtons_H1 element.
namespace AccessRights {

// What the kit register's lvButtons_H1(3) does in the register's present mode: in the list it
// starts the measurement of the chosen kit ("Start"); otherwise it edits kits ("Nový", "Storno").
enum class KitButton { StartsMeasurement, EditsKits };

// Position (1..4) of the rights character that guards a command, 0 when none does.
// KitStartOrNew is guarded by position 1 while it starts a measurement, by position 2 otherwise.
int GuardPosition(Command command, KitButton kitButton);

// True when the command may run for the logged-in user; help and login always may.
bool Allowed(const ShellState& shell, Command command, KitButton kitButton);

// True when the logged-in user holds the right at the position (1..4) of the rights mask; a mask
// shorter than the position allows it. The screens' own buttons outside lvButtons_H1 ask here.
bool HasRight(const ShellState& shell, int position);

// The instrument switch needs a login and no right.
bool LoggedIn(const ShellState& shell);

} // namespace AccessRights

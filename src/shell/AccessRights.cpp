/*
 * Decides whether the logged-in user may run a command. Each command maps to a position in the
 * user's rights mask, and a '0' at that position denies the command.
 */
#include "shell/AccessRights.h"

namespace AccessRights {

int GuardPosition(Command command, KitButton kitButton) {
    switch (command) {
    case Command::KitStartOrNew:
        return kitButton == KitButton::StartsMeasurement ? 1 : 2;
    case Command::KitSave:
    case Command::KitChange:
    case Command::KitDelete:
        return 2;
    case Command::ServiceMca:
        return 3;
    case Command::Calibration:
    case Command::InfoHw:
        return 4;
    default:
        return 0;
    }
}

bool LoggedIn(const ShellState& shell) {
    return shell.CurrentUserIndex >= 1 && shell.CurrentUserIndex <= shell.UserCount();
}

bool Allowed(const ShellState& shell, Command command, KitButton kitButton) {
    if (command == Command::Help || command == Command::Login)
        return true;
    if (!LoggedIn(shell))
        return false;
    const int position = GuardPosition(command, kitButton);
    return position == 0 || HasRight(shell, position);
}

bool HasRight(const ShellState& shell, int position) {
    if (!LoggedIn(shell))
        return false;
    // CurrentUserIndex is 1-based; LoggedIn has already confirmed it lies within Users.
    const QString& rights = shell.Users[size_t(shell.CurrentUserIndex - 1)].Rights;
    // Example: mask "10" denies position 2 because it holds '0', and allows position 4 because
    // that lies past the mask.
    return rights.size() < position || rights[position - 1] != u'0';
}

} // namespace AccessRights

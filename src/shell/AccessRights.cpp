#include "shell/AccessRights.h"

namespace AccessRights {

int GuardPosition(int index, const QString& button3Caption) {
    switch (index) {
    case 3:
        return button3Caption == QLatin1String("Start") ? 1 : 2;
    case 4:
    case 5:
    case 6:
        return 2;
    case 2:
        return 3;
    case 14:
    case 17:
        return 4;
    default:
        return 0;
    }
}

bool LoggedIn(const ShellState& shell) {
    return shell.CurrentUserIndex >= 1 && shell.CurrentUserIndex <= shell.UserCount();
}

bool Allowed(const ShellState& shell, int index, const QString& button3Caption) {
    if (index == 10 || index == 18)
        return true;
    if (!LoggedIn(shell))
        return false;
    const int position = GuardPosition(index, button3Caption);
    if (position == 0)
        return true;
    const QString& rights = shell.Users[size_t(shell.CurrentUserIndex - 1)].Rights;
    return rights.size() < position || rights[position - 1] != u'0';
}

} // namespace AccessRights

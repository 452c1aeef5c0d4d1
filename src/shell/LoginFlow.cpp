/*
 * Runs the modal login dialog and makes the chosen user the current one. The audit trail records
 * the previous user's logout and then the new login. open_ guards against reentry while the dialog
 * runs.
 */
#include "shell/LoginFlow.h"

#include "core/AppState.h"
#include "core/AuditAction.h"
#include "shell/LoginView.h"
#include "shell/ShellHooks.h"

LoginFlow::LoginFlow(AppState& state, ShellHooks& hooks, LoginView& view)
    : state_(state), hooks_(hooks), view_(view) {}

void LoginFlow::Login() {
    ShellState& shell = state_.shell;
    auto finish = [this] {
        view_.ShowLoginClosed();
        state_.kits.ActiveKitField = 0;
    };
    // A second call while RunLoginDialog is still running only restores the screen and clears the
    // active kit field.
    if (open_) {
        finish();
        return;
    }
    open_ = true;
    view_.ShowLoginOpen();
    const std::optional<int> chosen = view_.RunLoginDialog();
    open_ = false;

    const bool loggedIn = chosen && *chosen >= 0 && *chosen < shell.UserCount();
    // Logging in replaces the user: the one before is logged out first, under his own name.
    if (loggedIn && hooks_.Audit && shell.CurrentUserIndex != 0)
        hooks_.Audit(AuditAction::Logout, shell.CurrentUserName, QString());
    if (loggedIn) {
        // CurrentUserIndex is 1-based, with 0 meaning nobody, while the dialog returns a 0-based
        // position.
        shell.CurrentUserIndex = int16_t(*chosen + 1);
        shell.CurrentUserName = shell.Users[size_t(*chosen)].Name;
        view_.ShowUserName(shell.CurrentUserName);
    }
    finish();
    if (loggedIn && hooks_.Audit)
        hooks_.Audit(AuditAction::Login, shell.CurrentUserName, QString());
}

#pragma once

class LoginView;
struct AppState;
struct ShellHooks;

// "Zadání uživatele" (the login button of the tool bar): the login dialog over the main window,
// the user it returns made the current one (the one before logged out first, under his own
// name), each step recorded in the audit trail (ShellHooks::Audit). A second click while the
// dialog is open only puts the screen back.
class LoginFlow {
public:
    LoginFlow(AppState& state, ShellHooks& hooks, LoginView& view);

    void Login();

private:
    AppState& state_;
    ShellHooks& hooks_;
    LoginView& view_;
    bool open_ = false;
};

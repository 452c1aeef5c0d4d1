#pragma once

#include <QString>

#include <optional>

// What the login asks of the screens: the user-name box Text2, the panels around it and the
// login dialog Form10. The application implements it with the widgets; tests record the calls.
class LoginView {
public:
    virtual ~LoginView() = default;

    // Text2 yellow while the login is open; Hlavni, Mer_P, Graf_P and klav hidden, the tool bar
    // enabled.
    virtual void ShowLoginOpen() = 0;
    // Text2 light green and read-only, klav hidden, the tool bar enabled, Hlavni shown.
    virtual void ShowLoginClosed() = 0;
    // Form10, modal: the position (0-based) of the user logged in with his PIN after "Ok",
    // nothing after "Storno".
    virtual std::optional<int> RunLoginDialog() = 0;
    virtual void ShowUserName(const QString& name) = 0;
};

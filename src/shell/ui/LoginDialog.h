#pragma once

#include <functional>

#include "core/AppState.h"

#include <QDialog>

class PinStore;
class Dialogs;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Form10: the login. The worker picks his name and types his PIN on the numeric pad of the
// dialog; a user without a PIN sets one (typed twice) at his first login, unless uzivatel.pin is
// damaged. Wrong PINs in a row make the user wait before the next try. exec() returns 1 for "Ok"
// with the right PIN (chosenPosition() is then the user) and 2 for "Storno".
class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const ShellState& shell, PinStore& pins, Dialogs& dialogs,
                QWidget* parent = nullptr);

    // Told the name whose PIN was wrong (the audit trail records the failed login).
    std::function<void(const QString& name)> onWrongPin;

    // Position of the chosen entry (0-based) after "Ok".
    int chosenPosition() const { return chosen_; }

    // Controls, for the screen and for tests.
    QComboBox* names() const { return combo1_; }
    QLineEdit* pinField() const { return pin_; }
    QLabel* pinPrompt() const { return pinPrompt_; }
    void pressDigit(int digit);
    void pressOk();
    void pressStorno();

protected:
    void reject() override { pressStorno(); } // Esc: as "Storno"

private:
    enum class Stage { Verify, SetFirst, SetSecond, Refused };
    void updateStage();
    void resetPin();

    const ShellState& shell_;
    PinStore& pins_;
    Dialogs& dialogs_;
    QComboBox* combo1_;
    QLabel* pinPrompt_;
    QLineEdit* pin_;
    Stage stage_ = Stage::Verify;
    QString firstEntry_;
    int chosen_ = -1;
};

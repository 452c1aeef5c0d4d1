#pragma once

#include "shell/ExitSequence.h"

#include <QDialog>

#include <functional>

class QPushButton;

// Form2, the exit dialog: back to the program ("Zpět do programu"), leave the program for the
// desktop ("Návrat do systému") or switch the computer off ("Vypnutí PC"). Borderless, light
// green, centred on the screen, dragged by its title Label6, shown modally. Once one of the two
// exit buttons is pressed there is no way back: the three buttons are disabled and the exit
// sequence runs.
class ExitDialog final : public QDialog {
    Q_OBJECT
public:
    using ExitHandler = std::function<void(ExitSequence::Choice)>;

    ExitDialog(ExitHandler onExit, QWidget* parent = nullptr);
    ~ExitDialog() override;

    // The command "Ukončení práce s programem": Form2 modal, destroyed when it closes.
    static void Exec(QWidget* owner, ExitSequence& sequence);

    QPushButton* backButton() const { return back_; }         // lvButtons_H2
    QPushButton* systemButton() const { return system_; }     // lvButtons_H1(1)
    QPushButton* powerOffButton() const { return powerOff_; } // lvButtons_H1(0)

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Leave(ExitSequence::Choice choice);

    ExitHandler onExit_;
    QPushButton* back_ = nullptr;
    QPushButton* system_ = nullptr;
    QPushButton* powerOff_ = nullptr;
    bool leaving_ = false;
};

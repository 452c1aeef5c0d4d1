#pragma once

#include "core/Dialogs.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;

// Form7: the generic prompt. Built in its design state (light green, captions "?", both buttons
// at their places); a caller's PromptRequest changes only what it sets. A modal prompt's exec()
// returns the button pressed (1 or 2, 0 when dismissed); every answer is also signalled.
class PromptDialog final : public QDialog {
    Q_OBJECT
public:
    explicit PromptDialog(QWidget* parent = nullptr);

    void ApplyDesignState();
    void Apply(const PromptRequest& promptRequest);

    QLabel* title() const { return label6_; }
    QLabel* message() const { return label1_; }
    QPushButton* button1() const { return tla1_; }
    QPushButton* button2() const { return tla2_; }

    // Closes the dialog without an answer (a modeless notice whose reason has passed).
    void Dismiss();

protected:
    // The prompt has no close box: Esc and the window system's close do nothing, so a caller
    // waiting for an answer is never left without one.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

signals:
    void answered(uint8_t answer);

private:
    void answer(uint8_t value);

    bool closing_ = false;
    QLabel* label6_;
    QLabel* label1_;
    QPushButton* tla1_;
    QPushButton* tla2_;
};

// Form12: "Na vybranou funkci nemáte oprávnění !" with one "Ok".
class NoRightsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit NoRightsDialog(QWidget* parent = nullptr);
};

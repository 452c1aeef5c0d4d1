#pragma once

#include "core/Dialogs.h"

#include <QDialog>

class QLabel;
class QPushButton;

// A message box in the program's own look: a title strip, the icon and the text, and one "Ok"
// as big as the prompt dialog's buttons (the standard box's small "OK" is hard to hit on the
// touch panel). It stays on top and is dragged by its title strip like the other dialogs.
class MessageDialog final : public QDialog {
    Q_OBJECT
public:
    MessageDialog(MessageIcon icon, const QString& text, const QString& title,
                  QWidget* parent = nullptr);

    QLabel* title() const { return label6_; }
    QLabel* message() const { return label1_; }
    QPushButton* okButton() const { return tla1_; }

private:
    QLabel* label6_;
    QLabel* label1_;
    QPushButton* tla1_;
};

#pragma once

#include "core/Dialogs.h"

#include <QDialog>

class QLabel;
class QPushButton;

// A message box in the program's own look: a title strip, the icon and the text, and one "Ok"
// as big as the prompt dialog's buttons (the standard box's small "OK" is hard to hit on the
// touch panel). It stays on top and is dragged by its title strip like the other dialogs.
// As a question it has the question icon and "Ano" and "Ne"; exec() gives Accepted for "Ano".
class MessageDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Message, Question };

    MessageDialog(MessageIcon icon, const QString& text, const QString& title,
                  QWidget* parent = nullptr);
    // A Yes/No question.
    MessageDialog(Kind kind, const QString& text, const QString& title, QWidget* parent = nullptr);

    QLabel* title() const { return label6_; }
    QLabel* message() const { return label1_; }
    QPushButton* okButton() const { return tla1_; } // "Ano" of a question
    QPushButton* noButton() const { return tla2_; } // null but for a question

private:
    MessageDialog(int standardPixmap, bool question, const QString& text, const QString& title,
                  QWidget* parent);

    QLabel* label6_ = nullptr;
    QLabel* label1_ = nullptr;
    QPushButton* tla1_ = nullptr;
    QPushButton* tla2_ = nullptr;
};

#include "shell/ui/WidgetDialogs.h"

#include "shell/ui/PromptDialog.h"

#include <QMessageBox>

WidgetDialogs::WidgetDialogs(ShellState& shell) : shell_(shell) {}

PromptDialog* WidgetDialogs::preparePrompt(const PromptSpec& promptSpec) {
    if (!prompt_)
        prompt_ = new PromptDialog(shell_.PromptResult, owner_);
    prompt_->Apply(promptSpec);
    return prompt_;
}

uint8_t WidgetDialogs::Prompt(const PromptSpec& promptSpec) {
    PromptDialog* dialog = preparePrompt(promptSpec);
    if (dialog->isVisible())
        dialog->hide(); // a shown modeless prompt becomes this modal one
    dialog->exec();
    return shell_.PromptResult;
}

void WidgetDialogs::PromptModeless(const PromptSpec& promptSpec) {
    PromptDialog* dialog = preparePrompt(promptSpec);
    dialog->setModal(false);
    dialog->show();
    dialog->raise();
}

void WidgetDialogs::NoRights() {
    auto* dialog = new NoRightsDialog(shell_.PromptResult, owner_);
    dialog->exec();
}

void WidgetDialogs::MessageBox(MessageIcon icon, const QString& text, const QString& title) {
    QMessageBox box(owner_);
    box.setObjectName(QStringLiteral("MessageBox"));
    switch (icon) {
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Error:
    case MessageIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Tavorin") : title);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

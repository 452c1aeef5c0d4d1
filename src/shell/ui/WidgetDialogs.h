#pragma once

#include "core/Dialogs.h"

#include "shell/ui/PromptDialog.h"

#include <QPointer>

class QWidget;

// The real dialogs: Form7, Form12 and message boxes. There is at most one Form7; preparing it
// while it is shown changes the shown one.
class WidgetDialogs final : public Dialogs {
public:
    WidgetDialogs() = default;

    void setOwner(QWidget* owner) { owner_ = owner; }

    uint8_t Prompt(const PromptRequest& promptRequest) override;
    void PromptModeless(const PromptRequest& promptRequest) override;
    void NoRights() override;
    bool PromptShown() const override;
    uint8_t ModelessAnswer() const override { return modelessAnswer_; }
    void DismissPrompt() override;
    bool StopRequested() const override { return modelessAnswer_ == 1; }
    void MessageBox(MessageIcon icon, const QString& text, const QString& title) override;
    bool AskYesNo(const QString& title, const QString& text) override;
    std::optional<QString> AskText(const QString& title, const QString& caption,
                                   const QString& proposed) override;
    QString SaveFileName(const FileRequest& request) override;
    QString OpenFileName(const FileRequest& request) override;

    PromptDialog* currentPrompt() const { return prompt_; }

private:
    PromptDialog* preparePrompt(const PromptRequest& promptRequest);

    QPointer<QWidget> owner_;
    QPointer<PromptDialog> prompt_;
    uint8_t modelessAnswer_ = 0; // of the modeless prompt shown last; 0 while it waits
};

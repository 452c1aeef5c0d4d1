/*
 * Implements Dialogs with widget dialogs centred over owner_. One PromptDialog is kept in a
 * QPointer and reused for both modal and modeless prompts. A modal prompt's answer is exec()'s
 * result. A modeless answer reaches modelessAnswer_ through the answered connection, where
 * ModelessAnswer and StopRequested read it. A modal prompt asked while a modeless one is shown
 * gets a separate stack dialog.
 */
#include "shell/ui/WidgetDialogs.h"

#include "shell/ui/FileDialog.h"
#include "shell/ui/MessageDialog.h"
#include "shell/ui/PromptDialog.h"
#include "shell/ui/TextDialog.h"
#include "ui/Screen.h"

#include <QDir>

PromptDialog* WidgetDialogs::preparePrompt(const PromptRequest& promptRequest) {
    // The dialog deletes itself on close and the QPointer then reads null, so a fresh dialog is
    // built for the next prompt.
    if (!prompt_) {
        prompt_ = new PromptDialog(owner_);
        // Only modeless answers are stored; a modal prompt's answer comes back from exec()
        // instead.
        QObject::connect(prompt_, &PromptDialog::answered, prompt_, [this](uint8_t answer) {
            if (prompt_ && !prompt_->isModal())
                modelessAnswer_ = answer;
        });
    }
    prompt_->Apply(promptRequest);
    return prompt_;
}

uint8_t WidgetDialogs::Prompt(const PromptRequest& promptRequest) {
    if (PromptShown()) {
        // A modeless prompt is waiting for its own answer (the instrument warning, the counting
        // window): the question gets a dialog of its own on top and leaves that one alone.
        PromptDialog question(owner_);
        // This dialog lives on the stack, so delete-on-close from SetUpBorderless must be turned
        // off.
        question.setAttribute(Qt::WA_DeleteOnClose, false);
        question.Apply(promptRequest);
        Screen::CentreOver(&question, owner_);
        // exec() returns 0, 1 or 2 here, so the narrowing cast keeps the value.
        return uint8_t(question.exec());
    }
    PromptDialog* dialog = preparePrompt(promptRequest);
    Screen::CentreOver(dialog, owner_);
    return uint8_t(dialog->exec());
}

bool WidgetDialogs::PromptShown() const {
    return prompt_ && prompt_->isVisible() && !prompt_->isModal();
}

void WidgetDialogs::DismissPrompt() {
    if (PromptShown())
        prompt_->Dismiss();
}

void WidgetDialogs::PromptModeless(const PromptRequest& promptRequest) {
    // Cleared only when starting a new modeless prompt. Updating a prompt already shown keeps its
    // state, and after a prompt closes its answer stays readable until the next one starts.
    if (!PromptShown())
        modelessAnswer_ = 0;
    PromptDialog* dialog = preparePrompt(promptRequest);
    // A dialog reused after a modal exec() would still be modal; this also makes the answered
    // connection record its answer.
    dialog->setModal(false);
    // Centred only when it first appears, so an updated prompt stays where the user dragged it.
    if (!dialog->isVisible())
        Screen::CentreOver(dialog, owner_);
    dialog->show();
    dialog->raise();
}

void WidgetDialogs::NoRights() {
    // Built on the heap because it deletes itself on close; with WA_DeleteOnClose set, exec()
    // deletes it as it returns.
    auto* dialog = new NoRightsDialog(owner_);
    Screen::CentreOver(dialog, owner_);
    dialog->exec();
}

void WidgetDialogs::MessageBox(MessageIcon icon, const QString& text, const QString& title) {
    // An empty title falls back to "Tavorin".
    MessageDialog box(icon, text, title.isEmpty() ? QStringLiteral("Tavorin") : title, owner_);
    // Sized before centring, so the centring uses the final size.
    box.adjustSize();
    Screen::CentreOver(&box, owner_);
    box.exec();
}

bool WidgetDialogs::AskYesNo(const QString& title, const QString& text) {
    MessageDialog box(MessageDialog::Kind::Question, text, title, owner_);
    box.adjustSize();
    Screen::CentreOver(&box, owner_);
    return box.exec() == QDialog::Accepted;
}

std::optional<QString> WidgetDialogs::AskText(const QString& title, const QString& caption,
                                              const QString& proposed) {
    TextDialog dialog(title, caption, proposed, owner_);
    dialog.adjustSize();
    Screen::CentreOver(&dialog, owner_);
    // Storno and the keypad's escape give nullopt; Ok with an all-space entry gives an empty
    // string, not nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

namespace {

QString RunFileDialog(QWidget* owner, const FileRequest& request, FileDialog::Mode mode) {
    FileDialog dialog(mode, request, owner);
    dialog.adjustSize();
    Screen::CentreOver(&dialog, owner);
    // A cancelled dialog returns an empty string, the same as if no path had been chosen.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedPath();
}

} // namespace

QString WidgetDialogs::SaveFileName(const FileRequest& request) {
    return RunFileDialog(owner_, request, FileDialog::Mode::Save);
}

QString WidgetDialogs::OpenFileName(const FileRequest& request) {
    return RunFileDialog(owner_, request, FileDialog::Mode::Open);
}

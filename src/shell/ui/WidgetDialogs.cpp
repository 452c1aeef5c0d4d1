#include "shell/ui/WidgetDialogs.h"

#include "shell/ui/MessageDialog.h"
#include "shell/ui/PromptDialog.h"
#include "ui/Screen.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

PromptDialog* WidgetDialogs::preparePrompt(const PromptSpec& promptSpec) {
    if (!prompt_) {
        prompt_ = new PromptDialog(owner_);
        QObject::connect(prompt_, &PromptDialog::answered, prompt_, [this](uint8_t answer) {
            if (prompt_ && !prompt_->isModal())
                modelessAnswer_ = answer;
        });
    }
    prompt_->Apply(promptSpec);
    return prompt_;
}

uint8_t WidgetDialogs::Prompt(const PromptSpec& promptSpec) {
    if (PromptShown()) {
        // A modeless prompt is waiting for its own answer (the instrument warning, the counting
        // window): the question gets a dialog of its own on top and leaves that one alone.
        PromptDialog question(owner_);
        question.setAttribute(Qt::WA_DeleteOnClose, false);
        question.Apply(promptSpec);
        Screen::CentreOver(&question, owner_);
        return uint8_t(question.exec());
    }
    PromptDialog* dialog = preparePrompt(promptSpec);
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

void WidgetDialogs::PromptModeless(const PromptSpec& promptSpec) {
    if (!PromptShown())
        modelessAnswer_ = 0;
    PromptDialog* dialog = preparePrompt(promptSpec);
    dialog->setModal(false);
    if (!dialog->isVisible())
        Screen::CentreOver(dialog, owner_);
    dialog->show();
    dialog->raise();
}

void WidgetDialogs::NoRights() {
    auto* dialog = new NoRightsDialog(owner_);
    Screen::CentreOver(dialog, owner_);
    dialog->exec();
}

void WidgetDialogs::MessageBox(MessageIcon icon, const QString& text, const QString& title) {
    MessageDialog box(icon, text, title.isEmpty() ? QStringLiteral("Tavorin") : title, owner_);
    box.adjustSize();
    Screen::CentreOver(&box, owner_);
    box.exec();
}

bool WidgetDialogs::AskYesNo(const QString& title, const QString& text) {
    QMessageBox box(owner_);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(title);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    QPushButton* yes = box.addButton(QStringLiteral("Ano"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    for (QAbstractButton* button : box.buttons()) {
        button->setMinimumSize(120, 48); // for a finger, like the prompt dialog's buttons
        button->setFont(Screen::UiFont(12, true));
    }
    box.adjustSize();
    Screen::CentreOver(&box, owner_);
    box.exec();
    return box.clickedButton() == yes;
}

namespace {

// Qt's own file dialog (the same on every desktop), sized for the 800 x 600 panel. The program
// asks about an existing file itself.
QString RunFileDialog(QWidget* owner, const FileDialogSpec& spec, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner, spec.title, spec.folder, spec.filter);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog.resize(640, 440);
    if (!spec.proposedName.isEmpty())
        dialog.selectFile(spec.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString WidgetDialogs::SaveFileName(const FileDialogSpec& spec) {
    return RunFileDialog(owner_, spec, QFileDialog::AcceptSave);
}

QString WidgetDialogs::OpenFileName(const FileDialogSpec& spec) {
    return RunFileDialog(owner_, spec, QFileDialog::AcceptOpen);
}

/*
 * Builds the repeated-measurement dialog on first use and shows it modally for the main window's
 * command. The dialog is kept in a QPointer between openings, so a screen hidden by "Návrat" keeps
 * its state. A screen closed for good is deleted after exec returns, and the next opening builds
 * it afresh.
 */
#include "repeat/ui/RepeatModule.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "repeat/ui/RepeatDialog.h"
#include "ui/MainScreen.h"

#include <QWidget>

RepeatModule::RepeatModule(MainScreen& window, Services& services, AcquisitionCycle& cycle,
                           AcquisitionView& service, RepeatHost host)
    : window_(window), services_(services), cycle_(cycle), service_(service),
      host_(std::move(host)), timers_(services.clock) {
    window_.setCommand(Command::RepeatedMeasurement, [this] { Open(); });
}

RepeatModule::~RepeatModule() {
    delete dialog_.data(); // its LongTimer leaves the registry before the registry goes
}

RepeatDialog* RepeatModule::Prepare() {
    if (!dialog_) {
        dialog_ = new RepeatDialog(window_.widget(), services_, cycle_, service_, timers_, host_);
        dialog_->screen().Open();
    }
    QWidget* over = window_.widget();
    if (over && over->isVisible())
        dialog_->move(over->geometry().center() - dialog_->rect().center());
    return dialog_;
}

void RepeatModule::Open() {
    if (services_.state.instrument.CountRunning)
        return; // one count at a time: a running control measurement keeps the MCA
    RepeatDialog* dialog = Prepare();
    dialog->exec();
    // dialog_ is checked again because the QPointer turns null if the dialog was destroyed while
    // exec ran.
    if (dialog_ && dialog_->closedForGood())
        delete dialog_.data();
}

RepeatDialog* RepeatModule::dialog() const {
    return dialog_;
}

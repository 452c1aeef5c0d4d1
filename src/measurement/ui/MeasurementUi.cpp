/*
 * Carries out the MeasurementScreens calls on the program's widgets. Each asking call builds a
 * modal dialog on the stack, centres it over the main window, runs exec() and reads the dialog's
 * answers after it returns. The counting window, the stop request, the panel labels, the plot and
 * the buttons are handed on to Dialogs, the MeasurementPanel or MainScreen, whose references must
 * outlive this object. A save action given through setSaveStoredCount is passed into the
 * stored-spectra window of a result; without one, that window gets no save button.
 */
#include "measurement/ui/MeasurementUi.h"

#include "core/Dialogs.h"
#include "measurement/ResultPresentation.h"
#include "measurement/ui/BackgroundDialog.h"
#include "measurement/ui/MeasurementPanel.h"
#include "measurement/ui/ResultDialog.h"
#include "measurement/ui/SampleTimeDialog.h"
#include "measurement/ui/StoredSpectraDialog.h"
#include "ui/FormFrame.h"
#include "ui/MainScreen.h"

#include <QFrame>
#include <QPushButton>

MeasurementUi::MeasurementUi(MainScreen& window, Dialogs& dialogs, MeasurementPanel& panel)
    : window_(window), dialogs_(dialogs), panel_(panel) {}

MeasurementScreens::BackgroundAnswer MeasurementUi::AskBackground() {
    BackgroundDialog dialog(window_.widget());
    FormFrame::CentreOver(&dialog, window_.widget());
    dialog.exec();
    // The answers are read only after exec() has returned, so they reflect whichever button closed
    // the dialog.
    return BackgroundAnswer{dialog.choice(), dialog.repetitions(), dialog.seconds()};
}

MeasurementScreens::SampleTimeAnswer MeasurementUi::AskSampleTime(int sampleTime) {
    SampleTimeDialog dialog(sampleTime, window_.widget());
    FormFrame::CentreOver(&dialog, window_.widget());
    dialog.exec();
    return SampleTimeAnswer{dialog.choice(), dialog.seconds()};
}

void MeasurementUi::ShowCountingWindow(const PromptRequest& promptRequest) {
    dialogs_.PromptModeless(promptRequest);
}

void MeasurementUi::CloseCountingWindow() {
    dialogs_.DismissPrompt();
}

bool MeasurementUi::StopRequested() const {
    return dialogs_.StopRequested();
}

uint8_t MeasurementUi::ShowResult(const ResultPresentation& presentation) {
    ResultDialog dialog(presentation.window, window_.widget());
    dialog.Apply(presentation);
    if (presentation.offersStoredCounts) {
        dialog.OfferStoredCounts(
            [&] {
                StoredSpectraDialog::Save save;
                if (saveStoredCount_)
                    save = [&](int index) {
                        // Turns the 0-based index into a 1-based position out of the total: with
                        // three counts, the first is saved as position 1 of 3.
                        saveStoredCount_(presentation.storedCounts[size_t(index)], index + 1,
                                         int(presentation.storedCounts.size()));
                    };
                StoredSpectraDialog spectra(presentation.storedCounts, &dialog, save);
                FormFrame::CentreOver(&spectra, nullptr);
                spectra.exec();
            },
            [&] {
                dialogs_.MessageBox(presentation.recomputationAgrees ? MessageIcon::Information
                                                                     : MessageIcon::Warning,
                                    presentation.recomputationReport, QStringLiteral("Přepočítat"));
            });
    }
    // Centred only after OfferStoredCounts, which makes the window taller, so the centring uses
    // the final size.
    FormFrame::CentreOver(&dialog, nullptr);
    dialog.exec();
    // Any answer other than 2 is reported as 1, including 0 when the window is closed without
    // either button.
    return dialog.answer() == 2 ? 2 : 1;
}

void MeasurementUi::SetPanelLabel(int index, const QString& text) {
    panel_.SetLabel(index, text);
}

void MeasurementUi::DrawMeasurementPlot(const PlotMath::PlotFrame& frame) {
    panel_.DrawMeasurementPlot(frame);
}

bool MeasurementUi::StartEnabled() const {
    const QPushButton* start = panel_.startButton();
    // A missing start button counts as disabled.
    return start && start->isEnabled();
}

void MeasurementUi::SetPanelButtonsEnabled(bool enabled) {
    for (QPushButton* button : {panel_.stornoButton(), panel_.startButton()})
        if (button)
            button->setEnabled(enabled);
}

void MeasurementUi::SetMcaSwitchEnabled(bool enabled) {
    if (QPushButton* mca12 = window_.mcaSwitch())
        mca12->setEnabled(enabled);
}

void MeasurementUi::SetToolbarPanelEnabled(bool enabled) {
    if (QWidget* picture1 = window_.toolbar())
        picture1->setEnabled(enabled);
}

void MeasurementUi::ShowKitRegister() {
    window_.panel(MainScreen::Panel::Mer_P)->hide();
    window_.panel(MainScreen::Panel::Hlavni)->show();
}

// Each button is skipped when the window has none for that command.
void MeasurementUi::ServiceCountStopped() {
    if (QPushButton* start = window_.commandButton(Command::ControlStart))
        start->setEnabled(true);
    if (QPushButton* stop = window_.commandButton(Command::ControlStop))
        stop->setEnabled(false);
}

/*
 * Lays out Form8 with a title, two stepper rows and the Start/Storno buttons.
 */
#include "measurement/ui/BackgroundDialog.h"

#include "ui/FormFrame.h"

#include <QLabel>
#include <QPushButton>

BackgroundDialog::BackgroundDialog(QWidget* parent) : QDialog(parent) {
    constexpr int width = 420;
    FormFrame::SetUp(this, QStringLiteral("Form8"), width, 250, true);
    FormFrame::MakeTitle(this, QStringLiteral("Měření pozadí"), width);
    // The steppers write into repetitions_ and seconds_, starting from the header's initial values
    // each time a dialog is built, and Start/Storno set choice_.
    FormFrame::MakeStepperRow(this, 52, QStringLiteral("Počet opakování měření :"), 0, repetitions_,
                              0, 1, 9);
    FormFrame::MakeStepperRow(this, 108, QStringLiteral("Čas měření pozadí [s] :"), 1, seconds_, 2,
                              1, 99);
    FormFrame::MakeStartStorno(this, 184, choice_);
}

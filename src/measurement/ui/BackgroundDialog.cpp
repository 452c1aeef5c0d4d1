#include "measurement/ui/BackgroundDialog.h"

#include "measurement/ui/FormFrame.h"

#include <QLabel>
#include <QPushButton>

BackgroundDialog::BackgroundDialog(QWidget* parent) : QDialog(parent) {
    constexpr int width = 420;
    FormFrame::SetUp(this, QStringLiteral("Form8"), width, 250, true);
    FormFrame::MakeTitle(this, QStringLiteral("Měření pozadí"), width);
    repetitions_ = FormFrame::MakeStepperRow(this, 52, QStringLiteral("Počet opakování měření :"),
                                             0, 3, 0, 1, 9);
    seconds_ = FormFrame::MakeStepperRow(this, 108, QStringLiteral("Čas měření pozadí [s] :"), 1,
                                         10, 2, 1, 99);
    FormFrame::MakeStartStorno(this, 184, choice_);
}

int BackgroundDialog::repetitions() const {
    return FormFrame::ValueOf(repetitions_);
}

int BackgroundDialog::seconds() const {
    return FormFrame::ValueOf(seconds_);
}

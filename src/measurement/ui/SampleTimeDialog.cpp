#include "measurement/ui/SampleTimeDialog.h"

#include "measurement/ui/FormFrame.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

SampleTimeDialog::SampleTimeDialog(int sampleTime, QWidget* parent) : QDialog(parent) {
    constexpr int width = 420;
    FormFrame::SetUp(this, QStringLiteral("Form9"), width, 196, true);
    FormFrame::MakeTitle(this, QStringLiteral("Měření vzorku"), width);
    // A configuration without a sample time must not offer a count of 0 s.
    seconds_ = FormFrame::MakeStepperRow(this, 56, QStringLiteral("Čas měření [s] :"), 1,
                                         std::max(sampleTime, 1), 2, 1, 99);
    FormFrame::MakeStartStorno(this, 130, choice_);
}

int SampleTimeDialog::seconds() const {
    return FormFrame::ValueOf(seconds_);
}

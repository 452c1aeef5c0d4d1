#include "measurement/ui/SampleTimeDialog.h"

#include "ui/FormFrame.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

SampleTimeDialog::SampleTimeDialog(int sampleTime, QWidget* parent) : QDialog(parent) {
    constexpr int width = 420;
    FormFrame::SetUp(this, QStringLiteral("Form9"), width, 196, true);
    FormFrame::MakeTitle(this, QStringLiteral("Měření vzorku"), width);
    // A configuration without a sample time must not offer a count of 0 s.
    seconds_ = std::max(sampleTime, 1);
    FormFrame::MakeStepperRow(this, 56, QStringLiteral("Čas měření [s] :"), 1, seconds_, 2, 1, 99);
    FormFrame::MakeStartStorno(this, 130, choice_);
}

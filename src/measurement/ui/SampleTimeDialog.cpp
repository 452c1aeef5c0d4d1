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
    QPushButton* start =
        FormFrame::MakeAnswerButton(this, 1, QStringLiteral("Start"), QRect(30, 130, 160, 48));
    QPushButton* cancel =
        FormFrame::MakeAnswerButton(this, 2, QStringLiteral("Storno"), QRect(230, 130, 160, 48));
    connect(start, &QPushButton::clicked, this, [this] {
        choice_ = 1;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        choice_ = 2;
        reject();
    });
}

int SampleTimeDialog::seconds() const {
    return FormFrame::ValueOf(seconds_);
}

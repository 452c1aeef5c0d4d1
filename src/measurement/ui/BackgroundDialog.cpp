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
    QPushButton* start =
        FormFrame::MakeAnswerButton(this, 1, QStringLiteral("Start"), QRect(30, 184, 160, 48));
    QPushButton* cancel =
        FormFrame::MakeAnswerButton(this, 2, QStringLiteral("Storno"), QRect(230, 184, 160, 48));
    connect(start, &QPushButton::clicked, this, [this] {
        choice_ = 1;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        choice_ = 2;
        reject();
    });
}

int BackgroundDialog::repetitions() const {
    return FormFrame::ValueOf(repetitions_);
}

int BackgroundDialog::seconds() const {
    return FormFrame::ValueOf(seconds_);
}

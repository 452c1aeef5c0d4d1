#pragma once

#include <QDialog>

#include <cstdint>

// Form9 "Měření vzorku": the counting time of every sample part, opening with SampleTime.
// "Start" answers 1, "Storno" 2.
class SampleTimeDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SampleTimeDialog(int sampleTime, QWidget* parent = nullptr);

    uint8_t choice() const { return choice_; }
    int seconds() const { return seconds_; }

private:
    int seconds_ = 1; // shown in Label2(1)
    uint8_t choice_ = 0;
};

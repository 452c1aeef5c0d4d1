#pragma once

#include <QDialog>

#include <cstdint>

// Form8 "Měření pozadí": how many background counts, and how long each. Opens with 3 and 10
// every time; "Start" answers 1, "Storno" 2.
class BackgroundDialog final : public QDialog {
    Q_OBJECT
public:
    explicit BackgroundDialog(QWidget* parent = nullptr);

    uint8_t choice() const { return choice_; }
    int repetitions() const { return repetitions_; }
    int seconds() const { return seconds_; }

private:
    int repetitions_ = 3; // shown in Label2(0)
    int seconds_ = 10;    // shown in Label2(1)
    uint8_t choice_ = 0;
};

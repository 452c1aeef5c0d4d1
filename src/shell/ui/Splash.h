#pragma once

#include <QWidget>

#include <memory>

class Clock;
class ClockTimer;

// frmSplash: the program's title and version, shown during start-up. Its Timer1 fires once,
// 2000 ms after it was shown (or as soon as events run after that).
class Splash final : public QWidget {
    Q_OBJECT
public:
    explicit Splash(Clock& clock, QWidget* parent = nullptr);
    ~Splash() override;

    void start();

signals:
    void timerFired();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<ClockTimer> timer1_;
};

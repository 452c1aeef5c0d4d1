/*
 * Clock built on the system time, a steady elapsed timer and Qt timers. The single-shot wake_
 * timer bounds each wait for events.
 */
#pragma once

#include "core/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

class RealClock final : public Clock {
public:
    RealClock();

    QDateTime now() const override;
    double elapsedSeconds() const override;
    void letEventsRun() override;
    void waitForEvents(double deadline) override;
    void waitSeconds(double seconds) override;
    std::unique_ptr<ClockTimer> createTimer(QObject* parent = nullptr) override;

private:
    QElapsedTimer steady_;
    QTimer wake_;
};

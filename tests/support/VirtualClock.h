#pragma once

#include "core/Clock.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <vector>

// A clock whose time moves only when the program waits: a 10-second count or a 99-hour pause
// runs in milliseconds. Timers created from it fire in virtual time; tests can schedule actions
// ("press STOP at 3.2 s") with at().
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0)));
    ~VirtualClock() override;

    QDateTime now() const override;
    double elapsedSeconds() const override { return elapsed_; }
    void letEventsRun() override;
    // As letEventsRun: an event "arrives" every tick, so a loop waiting for one moves on.
    void waitForEvents(double) override { letEventsRun(); }
    void waitSeconds(double seconds) override;
    std::unique_ptr<ClockTimer> createTimer(QObject* parent = nullptr) override;

    // Runs the action when virtual time reaches elapsed seconds (from the clock's start).
    void at(double elapsedSeconds, std::function<void()> action);
    // Runs the action at the next letEventsRun.
    void soon(std::function<void()> action) { at(elapsed_, std::move(action)); }
    // Moves time forward as a wait would, firing timers and actions on the way.
    void advance(double seconds);

    // Step by which one letEventsRun moves time (default 10 ms).
    double tick = 0.010;
    long eventRuns = 0;

    class Timer;

private:
    void runDue();
    double nextDue() const;

    QDateTime start_;
    double elapsed_ = 0;
    std::multimap<double, std::function<void()>> actions_;
    std::vector<Timer*> timers_;
    friend class Timer;
};

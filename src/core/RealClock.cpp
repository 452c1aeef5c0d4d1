#include "core/RealClock.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <cmath>

namespace {

class QtClockTimer final : public ClockTimer {
public:
    explicit QtClockTimer(QObject* parent) : ClockTimer(parent), timer_(this) {
        connect(&timer_, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    void setSingleShot(bool singleShot) override { timer_.setSingleShot(singleShot); }
    int interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

} // namespace

RealClock::RealClock() {
    steady_.start();
    // Ends a wait for events at its deadline; an idle wait sleeps until then.
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
}

QDateTime RealClock::now() const {
    return QDateTime::currentDateTime();
}

double RealClock::elapsedSeconds() const {
    return steady_.nsecsElapsed() / 1e9;
}

void RealClock::letEventsRun() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RealClock::waitForEvents(double deadline) {
    QCoreApplication::sendPostedEvents();
    const double left = deadline - elapsedSeconds();
    if (!(left > 0.0)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Beyond a day the wait is as good as unbounded (and would overflow the timer).
    const bool bounded = left < 86400.0;
    if (bounded)
        wake_.start(std::max(1, int(std::ceil(left * 1000.0))));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wake_.stop();
}

void RealClock::waitSeconds(double seconds) {
    const double deadline = elapsedSeconds() + std::max(seconds, 0.0);
    if (seconds > 0.002) {
        // One nested loop that ends on a precise timer: events run all the time, and the wait
        // ends at its deadline instead of at the next wake-up after it (the polling loops of a
        // count must not add to their half-second pause).
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(seconds * 1000.0));
        loop.exec();
    }
    // The timer counts whole milliseconds: sleep out what is left, letting events run at least
    // once.
    do {
        waitForEvents(deadline);
    } while (elapsedSeconds() < deadline);
}

std::unique_ptr<ClockTimer> RealClock::createTimer(QObject* parent) {
    return std::make_unique<QtClockTimer>(parent);
}

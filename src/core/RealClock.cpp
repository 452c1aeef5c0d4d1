#include "core/RealClock.h"

#include <QCoreApplication>
#include <QEventLoop>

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
    // While a loop waits, this timer guarantees that the event dispatcher returns within a
    // couple of milliseconds even when no other event arrives.
    wake_.setInterval(1);
    wake_.setTimerType(Qt::PreciseTimer);
}

QDateTime RealClock::now() const {
    return QDateTime::currentDateTime();
}

double RealClock::elapsedSeconds() const {
    return steady_.nsecsElapsed() / 1e9;
}

void RealClock::letEventsRun() {
    wake_.start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wake_.stop();
}

void RealClock::waitSeconds(double seconds) {
    const double start = elapsedSeconds();
    if (seconds > 0.002) {
        // One nested loop that ends on a precise timer: events run all the time, and the wait
        // ends at its deadline instead of at the next wake-up after it (the polling loops of a
        // count must not add to their half-second pause).
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(int(seconds * 1000.0));
        loop.exec();
    }
    do {
        letEventsRun();
    } while (elapsedSeconds() - start < seconds);
}

std::unique_ptr<ClockTimer> RealClock::createTimer(QObject* parent) {
    return std::make_unique<QtClockTimer>(parent);
}

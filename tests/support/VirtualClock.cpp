/*
 * Drives virtual time for tests: time stands still until letEventsRun or advance moves elapsed_,
 * and each move lets runDue fire the scheduled actions and the timers that have come due. Timers
 * add themselves to the clock's list when created and remove themselves when destroyed. The
 * clock's destructor clears their back-pointer, so a timer that outlives the clock does not touch
 * it. Actions queued with at() wait in a multimap keyed by elapsed seconds, and a due action runs
 * before any due timer is looked at.
 */
#include "VirtualClock.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

class VirtualClock::Timer final : public ClockTimer {
public:
    Timer(VirtualClock& clock, QObject* parent) : ClockTimer(parent), clock_(&clock) {
        clock_->timers_.push_back(this);
    }
    // Leaves the list only while the clock still exists; the clock's destructor sets clock_ to
    // null first.
    ~Timer() override {
        if (clock_) {
            auto& t = clock_->timers_;
            t.erase(std::remove(t.begin(), t.end(), this), t.end());
        }
    }
    void start(int intervalMs) override {
        interval_ = intervalMs;
        active_ = true;
        // Due time is counted from now, in seconds: start(250) at elapsed 1.0 gives due 1.25, and
        // a restart moves it again.
        due_ = clock_->elapsed_ + intervalMs / 1000.0;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    void setSingleShot(bool singleShot) override { singleShot_ = singleShot; }
    int interval() const override { return interval_; }

    VirtualClock* clock_;
    int interval_ = 0;
    bool active_ = false;
    bool singleShot_ = false;
    double due_ = 0;
};

VirtualClock::VirtualClock(QDateTime start) : start_(std::move(start)) {}

VirtualClock::~VirtualClock() {
    // Timers destroyed after the clock then skip the erase in their destructor.
    for (Timer* t : timers_)
        t->clock_ = nullptr;
}

QDateTime VirtualClock::now() const {
    // Rounds to the nearest millisecond: elapsed 0.0125 s gives 12.5 + 0.5, so 13 ms.
    return start_.addMSecs(qint64(elapsed_ * 1000.0 + 0.5));
}

void VirtualClock::at(double elapsedSeconds, std::function<void()> action) {
    actions_.emplace(elapsedSeconds, std::move(action));
}

double VirtualClock::nextDue() const {
    double due = std::numeric_limits<double>::infinity();
    // The multimap is ordered by time, so begin() is the earliest action; infinity stays when
    // nothing is pending, and advance then jumps straight to its target.
    if (!actions_.empty())
        due = actions_.begin()->first;
    for (const Timer* t : timers_)
        if (t->active_)
            due = std::min(due, t->due_);
    return due;
}

void VirtualClock::runDue() {
    // Absorbs rounding from summed steps, e.g. ten ticks of 0.010 that add up to slightly less
    // than 0.1.
    const double epsilon = 1e-9;
    for (;;) {
        if (!actions_.empty() && actions_.begin()->first <= elapsed_ + epsilon) {
            // The action is moved out and erased before it runs, because it may call at() or
            // soon() and change the map; the continue then also picks up actions it made due.
            auto action = std::move(actions_.begin()->second);
            actions_.erase(actions_.begin());
            action();
            continue;
        }
        Timer* dueTimer = nullptr;
        // Picks the earliest of the due timers; on equal due times the one earlier in the list
        // wins, since the comparison is strict.
        for (Timer* t : timers_)
            if (t->active_ && t->due_ <= elapsed_ + epsilon &&
                (!dueTimer || t->due_ < dueTimer->due_))
                dueTimer = t;
        if (!dueTimer)
            break;
        if (dueTimer->singleShot_)
            dueTimer->active_ = false;
        else
            dueTimer->due_ += std::max(dueTimer->interval_, 1) / 1000.0;
        // Emitted after the timer's state is updated, so a slot that stops or restarts it has the
        // last word.
        emit dueTimer->timeout();
    }
}

void VirtualClock::letEventsRun() {
    ++eventRuns;
    // Posted events are handled first, then everything due now, then time steps by tick and what
    // became due runs.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    runDue();
    elapsed_ += tick;
    runDue();
}

void VirtualClock::advance(double seconds) {
    const double target = elapsed_ + seconds;
    for (;;) {
        ++eventRuns;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        runDue();
        const double due = nextDue();
        if (due >= target || elapsed_ >= target)
            break;
        // Time jumps straight to the next due moment and never moves back.
        elapsed_ = std::max(elapsed_, due);
    }
    // E.g. advance(1.0) from 0 with a 300 ms timer fires at 0.3, 0.6 and 0.9, stops when the next
    // due (1.2) is past the target, then lands on 1.0.
    elapsed_ = std::max(elapsed_, target);
    runDue();
}

void VirtualClock::waitSeconds(double seconds) {
    advance(std::max(seconds, 0.0));
}

std::unique_ptr<ClockTimer> VirtualClock::createTimer(QObject* parent) {
    return std::make_unique<Timer>(*this, parent);
}

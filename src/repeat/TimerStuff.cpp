/*
 * Keeps the LongTimer registry as three parallel vectors, where position i in each describes one
 * registration. StartTimer gives each registration a repeating clock timer and a fresh id, and the
 * timer's timeout passes that id to TimerProc. TimerProc finds the component by id and calls its
 * FireTimer, counting nested calls in firing. StopTimer stops the timer but parks it in retired
 * instead of destroying it, because it may run inside that timer's own callback; retired timers
 * are freed by the next Start or Stop made while firing is zero.
 */
#include "repeat/TimerStuff.h"

#include "core/Clock.h"
#include "repeat/LongTimer.h"

struct TimerStuff::Registry {
    std::vector<LongTimer*> TimerControls;
    std::vector<int> TimerIds; // entry i belongs to TimerControls[i]
    // timers[i] owns the clock timer of TimerControls[i].
    std::vector<std::unique_ptr<ClockTimer>> timers;
    // Stopped timers that may still be delivering the callback being handled: they go at the next
    // registration change made outside a callback.
    std::vector<std::unique_ptr<ClockTimer>> retired;
    // Depth of FireTimer calls in progress; it is nonzero while any handler runs, nested ones
    // included.
    int firing = 0;
    // Ids rise from 1 and are never reused, so a late timeout carrying an old id finds no entry
    // and is ignored.
    int lastId = 0;

    void DropRetired() {
        if (firing == 0)
            retired.clear();
    }
};

TimerStuff::TimerStuff(Clock& clock) : clock_(clock) {}

TimerStuff::~TimerStuff() = default;

void TimerStuff::StartTimer(LongTimer& component, int milliseconds) {
    if (!registry_)
        registry_ = std::make_unique<Registry>();
    Registry& r = *registry_;
    r.DropRetired();
    const int id = ++r.lastId;
    auto timer = clock_.createTimer();
    timer->setSingleShot(false);
    // The lambda captures the id rather than a position, because erasing entries shifts the
    // positions of later registrations.
    QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [this, id] { TimerProc(id); });
    timer->start(milliseconds);
    // Starting a component twice adds a second entry; StopTimer removes only the first match.
    r.TimerControls.push_back(&component);
    r.TimerIds.push_back(id);
    r.timers.push_back(std::move(timer));
}

void TimerStuff::StopTimer(LongTimer& component) {
    if (!registry_)
        return;
    Registry& r = *registry_;
    r.DropRetired();
    for (size_t i = 0; i < r.TimerControls.size(); ++i) {
        if (r.TimerControls[i] != &component)
            continue;
        r.timers[i]->stop();
        // The timer is moved aside, not destroyed, because deleting the object that is emitting
        // the current timeout would destroy it in mid-emission.
        r.retired.push_back(std::move(r.timers[i]));
        r.TimerControls.erase(r.TimerControls.begin() + std::ptrdiff_t(i));
        r.TimerIds.erase(r.TimerIds.begin() + std::ptrdiff_t(i));
        r.timers.erase(r.timers.begin() + std::ptrdiff_t(i));
        return;
    }
}

void TimerStuff::TimerProc(int timerId) {
    if (!registry_)
        return;
    Registry& r = *registry_;
    for (size_t i = 0; i < r.TimerIds.size(); ++i) {
        if (r.TimerIds[i] != timerId)
            continue;
        // The call is followed at once by return, so entries the handler erases or adds do not
        // disturb this loop.
        ++r.firing;
        try {
            r.TimerControls[i]->FireTimer();
        } catch (...) {
            // A failing handler must not take the program's event loop down with it.
        }
        --r.firing;
        return;
    }
}

int TimerStuff::Registrations() const {
    return registry_ ? int(registry_->TimerIds.size()) : 0;
}

int TimerStuff::TimerIdOf(const LongTimer& component) const {
    if (!registry_)
        return 0;
    for (size_t i = 0; i < registry_->TimerControls.size(); ++i)
        if (registry_->TimerControls[i] == &component)
            return registry_->TimerIds[i];
    return 0;
}

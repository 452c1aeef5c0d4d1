#pragma once

#include <memory>
#include <vector>

class Clock;
class ClockTimer;
class LongTimer;

// The registry behind every LongTimer of the program: a periodic timer of the program's clock per
// running component, and the map from the timer's id back to its component. The callbacks arrive
// on the program's one thread, when it lets events run, so the registry needs no lock. The
// application keeps one for the whole run; the collections are made on first use.
class TimerStuff {
public:
    explicit TimerStuff(Clock& clock);
    ~TimerStuff();
    TimerStuff(const TimerStuff&) = delete;
    TimerStuff& operator=(const TimerStuff&) = delete;

    // Registers the component and starts a periodic timer of the given interval for it.
    void StartTimer(LongTimer& component, int milliseconds);
    // Kills the timer of the component's first registration and removes it; nothing when the
    // component is not registered.
    void StopTimer(LongTimer& component);
    // The timers' callback: raises FireTimer of the component registered under the id. An id that
    // is not (or no longer) registered is ignored; a failure of the component's handler too.
    void TimerProc(int timerId);

    // For checks: how many registrations there are, and the id of a component's first one
    // (0 when it has none).
    int Registrations() const;
    int TimerIdOf(const LongTimer& component) const;

private:
    struct Registry;

    Clock& clock_;
    std::unique_ptr<Registry> registry_;
};

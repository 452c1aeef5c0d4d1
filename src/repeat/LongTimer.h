#pragma once

#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>

class TimerStuff;

// A timer for long intervals: raises FireTimer every Interval milliseconds (a signed 32-bit
// count, up to about 24.8 days) while Enabled. Every property write restarts it: the period runs
// from zero again, and an Interval of 0 or less stays silent even when enabled. The timers
// themselves are kept by TimerStuff.
class LongTimer {
public:
    static constexpr int32_t DefaultInterval = 1000;

    explicit LongTimer(TimerStuff& registry);
    ~LongTimer(); // unregisters
    LongTimer(const LongTimer&) = delete;
    LongTimer& operator=(const LongTimer&) = delete;

    int32_t Interval() const { return interval_; }
    void setInterval(int32_t milliseconds);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The event FireTimer goes to this handler (the container's).
    void setFireTimerHandler(std::function<void()> handler) { handler_ = std::move(handler); }
    // Raises FireTimer.
    void FireTimer();

    // The container's stored properties: "Enabled" and "Interval", each only when it differs from
    // its default. Reading them sets both without a restart, so a timer stored as enabled runs
    // only after one of its properties is written.
    QVariantMap WriteProperties() const;
    void ReadProperties(const QVariantMap& stored);
    // The properties written since the container last took the list.
    QStringList TakeChangedProperties();

private:
    void PropertyChanged(const QString& name);
    void Restart();

    TimerStuff& registry_;
    int32_t interval_ = DefaultInterval;
    bool enabled_ = false;
    std::function<void()> handler_;
    QStringList changed_;
};

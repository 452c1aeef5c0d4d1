/*
 * Holds a timer's Interval and Enabled, leaves the actual timing to the TimerStuff registry and
 * passes each firing to one stored handler. Each setter records the property name for the
 * container and then restarts the timer, so the registry holds it only while both settings allow
 * it.
 */
#include "repeat/LongTimer.h"

#include "repeat/TimerStuff.h"

LongTimer::LongTimer(TimerStuff& registry) : registry_(registry) {}

LongTimer::~LongTimer() {
    registry_.StopTimer(*this);
}

void LongTimer::setInterval(int32_t milliseconds) {
    interval_ = milliseconds;
    PropertyChanged(QStringLiteral("Interval"));
    Restart();
}

void LongTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    PropertyChanged(QStringLiteral("Enabled"));
    Restart();
}

void LongTimer::FireTimer() {
    if (handler_)
        handler_();
}

void LongTimer::Restart() {
    // Stopping first means a disabled timer, or one with an Interval of 0 or less, is left
    // unregistered rather than kept at its old setting.
    registry_.StopTimer(*this);
    if (interval_ > 0 && enabled_)
        registry_.StartTimer(*this, interval_);
}

void LongTimer::PropertyChanged(const QString& name) {
    // A name that is already waiting is not added twice, so three writes of Interval give one
    // entry.
    if (!changed_.contains(name))
        changed_ << name;
}

QStringList LongTimer::TakeChangedProperties() {
    // Returns the list and empties it in one step, so each name is reported once.
    return std::exchange(changed_, {});
}

QVariantMap LongTimer::WriteProperties() const {
    QVariantMap stored;
    // Only values that differ from the defaults are stored, so a disabled timer at 1000 ms gives
    // an empty map.
    if (enabled_)
        stored.insert(QStringLiteral("Enabled"), true);
    if (interval_ != DefaultInterval)
        stored.insert(QStringLiteral("Interval"), interval_);
    return stored;
}

void LongTimer::ReadProperties(const QVariantMap& stored) {
    enabled_ = stored.value(QStringLiteral("Enabled"), false).toBool();
    interval_ = stored.value(QStringLiteral("Interval"), DefaultInterval).toInt();
}

#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <limits>
#include <memory>

// A timer whose ticks come from a Clock, so that a test clock can fire it in virtual time.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClockTimer() override = default;

    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;
    virtual int interval() const = 0;

signals:
    void timeout();
};

// The one place where the program waits. Every wait lets window events run, so the screen
// stays alive during a count, a reply wait or a repeated measurement's pause.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Seconds on a steady clock; only differences mean anything.
    virtual double elapsedSeconds() const = 0;
    // Lets the pending events run once; does not wait for new ones.
    virtual void letEventsRun() = 0;
    // Lets events run, sleeping until one has run or the steady clock (elapsedSeconds) reaches
    // the deadline; without pending events it costs no wake-up before one of the two. A loop that
    // waits for an answer or a reply calls this with the moment it gives up (NoDeadline: none),
    // never letEventsRun, which would spin.
    virtual void waitForEvents(double deadline) = 0;
    static constexpr double NoDeadline = std::numeric_limits<double>::infinity();
    // Lets events run until done() holds (a dialog answered, a timer fired); never spins.
    void waitUntil(const std::function<bool()>& done) {
        while (!done())
            waitForEvents(NoDeadline);
    }
    // Lets events run until the given number of seconds has passed; at least once.
    virtual void waitSeconds(double seconds) = 0;
    virtual std::unique_ptr<ClockTimer> createTimer(QObject* parent = nullptr) = 0;
};

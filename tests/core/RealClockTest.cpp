#include "core/RealClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// How often this thread has gone to sleep and been woken so far.
long Sleeps() {
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

} // namespace

// An idle wait sleeps in the event loop until its deadline: a handful of wake-ups, not one every
// millisecond (the old wait woke 220-855 times a second).
TEST(RealClock, IdleWaitSleepsUntilItsDeadline) {
    RealClock clock;
    if (Sleeps() < 0)
        GTEST_SKIP() << "no /proc/thread-self/status";
    QCoreApplication::processEvents();

    long before = Sleeps();
    double start = clock.elapsedSeconds();
    clock.waitSeconds(0.5);
    EXPECT_GE(clock.elapsedSeconds() - start, 0.5);
    EXPECT_LE(Sleeps() - before, 20);

    before = Sleeps();
    const double deadline = clock.elapsedSeconds() + 0.3;
    int calls = 0;
    while (clock.elapsedSeconds() < deadline) {
        clock.waitForEvents(deadline);
        ++calls;
    }
    EXPECT_LE(calls, 5);
    EXPECT_LE(Sleeps() - before, 20);
}

// A wait for events ends with the first event, long before its deadline.
TEST(RealClock, WaitForEventsEndsWithAnEvent) {
    RealClock clock;
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    const double deadline = clock.elapsedSeconds() + 60;
    while (!fired && clock.elapsedSeconds() < deadline)
        clock.waitForEvents(deadline);
    EXPECT_TRUE(fired);
    EXPECT_LT(clock.elapsedSeconds(), deadline);

    // Without a deadline, too.
    fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    while (!fired)
        clock.waitForEvents(Clock::NoDeadline);
    EXPECT_TRUE(fired);
}

// letEventsRun runs what is pending and returns at once when nothing is.
TEST(RealClock, LetEventsRunRunsWhatIsPending) {
    RealClock clock;
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    clock.letEventsRun();
    EXPECT_TRUE(ran);
    clock.letEventsRun(); // nothing pending: must not block
}

/*
 * Tests LongTimer against a TimerStuff registry driven by a VirtualClock, so a timer fires only
 * while a test advances virtual time. Each test builds a timer on the fixture's registry and hooks
 * its fire handler, mostly through Watch, which logs the virtual second of every firing. It then
 * checks the timer's properties, the registry's count of registrations, ids and callbacks, and
 * those logged times. Timers are locals of the test bodies, so each is destroyed before the
 * fixture's registry and clock.
 */
#include "VirtualClock.h"

#include "repeat/LongTimer.h"
#include "repeat/TimerStuff.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// registry is declared after clock because it is built from it, and members are initialised in
// declaration order.
struct Timers : ::testing::Test {
    VirtualClock clock;
    TimerStuff registry{clock};
    std::vector<double> fired; // virtual seconds of each FireTimer

    void Watch(LongTimer& timer) {
        // The handler captures this, so a timer must not fire once the fixture is gone.
        timer.setFireTimerHandler([this] { fired.push_back(clock.elapsedSeconds()); });
    }
};

TEST_F(Timers, EnabledWithTheDefaultIntervalFiresEverySecond) {
    LongTimer timer(registry);
    Watch(timer);
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_FALSE(timer.Enabled());
    // Nothing fires while disabled, however far the clock runs.
    clock.advance(3);
    EXPECT_TRUE(fired.empty()) << "a new timer is not enabled";

    timer.setEnabled(true);
    EXPECT_EQ(registry.Registrations(), 1);
    // Enabled at 3 s with 1000 ms, the advance to 6.5 s gives firings at 4, 5 and 6; the one due
    // at 7 lies beyond.
    clock.advance(3.5);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_DOUBLE_EQ(fired[0], 4.0);
    EXPECT_DOUBLE_EQ(fired[2], 6.0);
    // Only Enabled was written; Interval keeps its default, so it is not listed.
    EXPECT_EQ(timer.TakeChangedProperties(), QStringList{QStringLiteral("Enabled")});
}

TEST_F(Timers, AnIntervalOfZeroOrLessStaysSilentEvenWhenEnabled) {
    LongTimer timer(registry);
    Watch(timer);
    timer.setEnabled(true);
    clock.advance(1.5);
    ASSERT_EQ(fired.size(), 1u);
    // Zero and a negative value both unregister the timer while Enabled stays true.
    for (int interval : {0, -5}) {
        timer.setInterval(interval);
        EXPECT_EQ(registry.Registrations(), 0) << interval;
        clock.advance(5);
        EXPECT_EQ(fired.size(), 1u) << interval;
    }
    // The clock stands at 11.5 s, so the new period's first firing is due at 13.5, inside the
    // advance to 13.6.
    timer.setInterval(2000);
    clock.advance(2.1);
    EXPECT_EQ(fired.size(), 2u) << "a positive interval starts it again";
}

TEST_F(Timers, WritingTheSameIntervalAgainRestartsThePeriod) {
    LongTimer timer(registry);
    Watch(timer);
    timer.setInterval(1000);
    timer.setEnabled(true);
    // Enabled at 0; the rewrite at 0.7 moves the next firing from 1.0 to 1.7, which the advance to
    // 1.8 reaches.
    clock.advance(0.7);
    timer.setInterval(1000);
    clock.advance(0.7);
    EXPECT_TRUE(fired.empty()) << "the period runs from the write";
    clock.advance(0.4);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0], 1.7, 1e-9);
    EXPECT_EQ(registry.Registrations(), 1) << "one registration, not one per write";
}

TEST_F(Timers, DestroyingAnEnabledTimerUnregistersItAndALateCallbackIsIgnored) {
    auto first = std::make_unique<LongTimer>(registry);
    LongTimer second(registry);
    Watch(*first);
    int secondFired = 0;
    second.setFireTimerHandler([&] { ++secondFired; });
    first->setEnabled(true);
    second.setEnabled(true);
    const int firstId = registry.TimerIdOf(*first);
    ASSERT_NE(firstId, 0);
    ASSERT_EQ(registry.Registrations(), 2);

    first.reset();
    EXPECT_EQ(registry.Registrations(), 1);
    // The operating system's callback for the id removed just before: nothing happens.
    registry.TimerProc(firstId);
    // The test expects a callback for an id held by no timer to do nothing either.
    registry.TimerProc(9999);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(secondFired, 0);
    // second was enabled at 0, so its first firing at 1.0 falls inside the 1.01 s advance.
    clock.advance(1.01);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(secondFired, 1) << "the other timer runs on";
}

TEST_F(Timers, AHandlerThatFailsOrRewritesItsTimerLeavesTheRegistrySound) {
    LongTimer timer(registry);
    int calls = 0;
    // The throw at 1.0 must not stop the timer. At 2.0 the handler sets 500 ms, which restarts the
    // period from 2.0, so 2.5 and 3.0 give calls 3 and 4.
    timer.setFireTimerHandler([&] {
        ++calls;
        if (calls == 1)
            throw std::runtime_error("handler failed");
        timer.setInterval(500); // restarts from inside its own callback
    });
    timer.setEnabled(true);
    clock.advance(1.0);
    EXPECT_EQ(calls, 1);
    clock.advance(1.0);
    EXPECT_EQ(calls, 2);
    clock.advance(1.0);
    EXPECT_EQ(calls, 4) << "every 500 ms after the rewrite";
    EXPECT_EQ(registry.Registrations(), 1);
}

TEST_F(Timers, StoredPropertiesSetBothFieldsWithoutStartingTheTimer) {
    LongTimer timer(registry);
    Watch(timer);
    EXPECT_TRUE(timer.WriteProperties().isEmpty()) << "defaults need not be stored";
    // ReadProperties sets both fields but registers nothing.
    timer.ReadProperties({{QStringLiteral("Enabled"), true}, {QStringLiteral("Interval"), 250}});
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 250);
    clock.advance(2);
    EXPECT_TRUE(fired.empty()) << "a timer stored as enabled waits for a property write";
    const QVariantMap stored = timer.WriteProperties();
    EXPECT_EQ(stored.value(QStringLiteral("Interval")).toInt(), 250);
    EXPECT_TRUE(stored.value(QStringLiteral("Enabled")).toBool());
    // Writing Enabled again, though already true, starts the timer: 250 ms from 2.0 fires at 2.25,
    // inside the advance to 2.3.
    timer.setEnabled(true);
    clock.advance(0.3);
    EXPECT_EQ(fired.size(), 1u);
}

} // namespace

#pragma once

#include "core/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Runs a blocking call (a print server's answer) on a thread of its own while the screen's events
// run, until the call is done or the time is up. A call still running then is left to end on its
// own (it has a time-out of its own, shorter than this one) and its result is dropped. The call
// must not touch anything of the caller's but what it was handed.
template <typename Result>
std::optional<Result> RunOffThread(Clock& clock, double seconds, std::function<Result()> call) {
    struct Shared {
        std::mutex mutex;
        std::optional<Result> result;
        std::atomic<bool> done{false};
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call = std::move(call)] {
        Result result = call();
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result = std::move(result);
        }
        shared->done = true;
        // Wakes the screen's event loop, which waits for an event or the deadline.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [] {}, Qt::QueuedConnection);
    }).detach();
    const double deadline = clock.elapsedSeconds() + seconds;
    while (!shared->done && clock.elapsedSeconds() < deadline)
        clock.waitForEvents(deadline);
    if (!shared->done)
        return std::nullopt;
    const std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->result;
}

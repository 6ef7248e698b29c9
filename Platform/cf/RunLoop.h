#pragma once
// Stand-in for CoreFoundation run-loop timers: each thread has a run loop object holding
// repeating timers, which fire when that run loop is run. Here it runs through a manual pump;
// the host's run loop drives it once the editor exists.
//
// A timer's callback may add or remove timers, itself included: a timer removed or invalidated
// before its turn in a pump does not fire, and one added during a pump fires at a later pump.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace cf {

// Seconds on a monotonic clock; the time base of fire dates.
double absoluteTimeGetCurrent();

class RunLoopTimer {
public:
    using Callback = std::function<void(RunLoopTimer&)>;

    // First fire at fireDate, then every interval seconds; an interval of 0 or less fires once.
    RunLoopTimer(double fireDate, double interval, Callback callback);
    RunLoopTimer(const RunLoopTimer&) = delete;
    RunLoopTimer& operator=(const RunLoopTimer&) = delete;

    // The timer never fires again, on any run loop; callable from any thread. A callback that is
    // running on another thread at that moment finishes.
    void invalidate() noexcept { valid.store(false); }
    bool isValid() const noexcept { return valid.load(); }
    double getFireDate() const noexcept { return fireDate; }
    double getInterval() const noexcept { return interval; }

private:
    friend class RunLoop;

    const double fireDate;
    const double interval;
    const Callback callback;
    std::atomic<bool> valid{true};
};

class RunLoop {
public:
    RunLoop() = default;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The calling thread's run loop, made on first use and gone when the thread ends; the main
    // thread's stays while the process exits, until the process-wide services go (Services.h).
    static RunLoop& current();

    // The loop keeps the timer alive until it is removed or found invalid. Adding a timer that
    // is invalid or already in this loop does nothing. Callable from any thread.
    void addTimer(std::shared_ptr<RunLoopTimer> timer);
    // Nothing when the timer is not in this loop. Callable from any thread.
    void removeTimer(const RunLoopTimer& timer);
    bool containsTimer(const RunLoopTimer& timer);

    // Fires every valid timer due at `now`, once each, in order of fire date (then of adding),
    // and moves repeating ones to their first fire date after now. Answers how many fired.
    int pump(double now);
    int pump() { return pump(absoluteTimeGetCurrent()); }
    // Runs the loop on the calling thread for the given time: fires timers as they fall due and
    // sleeps in between.
    void runFor(double seconds);

private:
    struct Entry {
        std::shared_ptr<RunLoopTimer> timer;
        double nextFire;
        uint64_t order;
    };

    Entry* find(const RunLoopTimer& timer); // mutex held

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry> entries;
    uint64_t added = 0;
};

} // namespace cf

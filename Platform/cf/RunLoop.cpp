#include "RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace cf {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point toTimePoint(double seconds)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

} // namespace

double absoluteTimeGetCurrent()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

RunLoopTimer::RunLoopTimer(double fireDate, double interval, Callback callback)
    : fireDate(fireDate), interval(interval), callback(std::move(callback))
{
}

RunLoop& RunLoop::current()
{
    thread_local RunLoop loop;
    return loop;
}

RunLoop::Entry* RunLoop::find(const RunLoopTimer& timer)
{
    auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.timer.get() == &timer; });
    return found == entries.end() ? nullptr : &*found;
}

void RunLoop::addTimer(std::shared_ptr<RunLoopTimer> timer)
{
    if (!timer || !timer->isValid())
        return;
    {
        std::lock_guard lock(mutex);
        if (find(*timer))
            return;
        double first = timer->getFireDate();
        entries.push_back({std::move(timer), first, added++});
    }
    changed.notify_all();
}

void RunLoop::removeTimer(const RunLoopTimer& timer)
{
    std::lock_guard lock(mutex);
    std::erase_if(entries, [&](const Entry& e) { return e.timer.get() == &timer; });
}

bool RunLoop::containsTimer(const RunLoopTimer& timer)
{
    std::lock_guard lock(mutex);
    return find(timer) != nullptr;
}

int RunLoop::pump(double now)
{
    std::vector<Entry> due;
    {
        std::lock_guard lock(mutex);
        std::erase_if(entries, [](const Entry& e) { return !e.timer->isValid(); });
        for (const Entry& e : entries)
            if (e.nextFire <= now)
                due.push_back(e);
    }
    std::sort(due.begin(), due.end(),
              [](const Entry& a, const Entry& b) { return a.nextFire != b.nextFire ? a.nextFire < b.nextFire : a.order < b.order; });

    int fired = 0;
    for (const Entry& candidate : due) {
        RunLoopTimer& timer = *candidate.timer;
        {
            // Earlier callbacks may have removed or invalidated it.
            std::lock_guard lock(mutex);
            Entry* entry = find(timer);
            if (!entry || entry->order != candidate.order || !timer.isValid())
                continue;
            if (timer.getInterval() > 0) {
                double missed = std::floor((now - entry->nextFire) / timer.getInterval());
                entry->nextFire += (missed + 1) * timer.getInterval();
            } else {
                timer.invalidate();
                std::erase_if(entries, [&](const Entry& e) { return e.timer.get() == &timer; });
            }
        }
        // Called without the lock, so that the callback may add and remove timers; `candidate`
        // keeps the timer alive meanwhile.
        timer.callback(timer);
        ++fired;
    }
    return fired;
}

void RunLoop::runFor(double seconds)
{
    const double end = absoluteTimeGetCurrent() + seconds;
    for (;;) {
        pump();
        std::unique_lock lock(mutex);
        double wakeAt = end;
        for (const Entry& e : entries)
            if (e.timer->isValid())
                wakeAt = std::min(wakeAt, e.nextFire);
        if (absoluteTimeGetCurrent() >= end)
            return;
        // A timer added from another thread wakes the wait early.
        changed.wait_until(lock, toTimePoint(wakeAt));
    }
}

} // namespace cf

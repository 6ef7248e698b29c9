#include "RunLoop.h"

#include "ModuleServices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include <pthread.h>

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

namespace {

void dropLoopOfEndingThread(void*);

// The loops of the threads, a service. A thread's loop is dropped when the thread ends through a
// thread-specific key, not a thread-local object: that keeps the module unloadable, and the main
// thread's loop (whose key is never run at exit) stays for destructors that run at exit, such as
// a host releasing an instance from its own static objects.
struct Loops {
    Loops() { keyMade = pthread_key_create(&endOfThread, dropLoopOfEndingThread) == 0; }
    // No thread's end reaches code that is gone.
    ~Loops()
    {
        if (keyMade)
            pthread_key_delete(endOfThread);
    }
    Loops(const Loops&) = delete;
    Loops& operator=(const Loops&) = delete;

    std::mutex mutex;
    std::vector<std::pair<std::thread::id, std::unique_ptr<RunLoop>>> byThread;
    pthread_key_t endOfThread{};
    bool keyMade = false;
};

void dropLoopOfEndingThread(void*)
{
    Loops* loops = Service<Loops>::existing();
    if (!loops)
        return;
    std::unique_ptr<RunLoop> dropped; // destroyed without the lock
    std::lock_guard lock(loops->mutex);
    auto& list = loops->byThread;
    auto mine = std::find_if(list.begin(), list.end(),
                             [](const auto& entry) { return entry.first == std::this_thread::get_id(); });
    if (mine != list.end()) {
        dropped = std::move(mine->second);
        list.erase(mine);
    }
}

} // namespace

RunLoop& RunLoop::current()
{
    Loops& loops = service<Loops>();
    const std::thread::id thread = std::this_thread::get_id();
    std::lock_guard lock(loops.mutex);
    for (auto& [owner, loop] : loops.byThread)
        if (owner == thread)
            return *loop;
    if (loops.keyMade)
        pthread_setspecific(loops.endOfThread, &loops); // any value but null runs the key at the end
    loops.byThread.emplace_back(thread, std::make_unique<RunLoop>());
    return *loops.byThread.back().second;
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

#include "DisplayLink.h"

#include "GLSurface.h"

#include <chrono>

namespace glp {

bool DisplayLink::setCallback(Callback newCallback)
{
    if (isRunning())
        return false;
    callback = std::move(newCallback);
    return true;
}

bool DisplayLink::bindLock(ContextLock* newLock)
{
    if (isRunning())
        return false;
    lock = newLock;
    return true;
}

bool DisplayLink::tick(const std::atomic<bool>& cancel)
{
    if (lock && !lock->lockUnless(cancel))
        return false;
    bool ran = false;
    if (!cancel.load() && callback) {
        callback();
        tickCount.fetch_add(1);
        ran = true;
    }
    if (lock)
        lock->unlock();
    return ran;
}

// ---- ThreadDisplayLink

struct ThreadDisplayLink::Run {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> cancel{false};
};

ThreadDisplayLink::ThreadDisplayLink(double hz) : hz(hz > 0.0 ? hz : 60.0) {}

ThreadDisplayLink::~ThreadDisplayLink()
{
    stop();
    if (thread.joinable()) // destroyed from its own callback, which must not happen; do not hang
        thread.detach();
}

bool ThreadDisplayLink::isRunning() const
{
    std::lock_guard guard(mutex);
    return current && !current->cancel.load();
}

bool ThreadDisplayLink::start()
{
    std::thread finished;
    {
        std::lock_guard guard(mutex);
        if (current && !current->cancel.load())
            return true;
        if (!callback)
            return false;
        // A run stopped from its own callback may still be ending.
        if (thread.joinable()) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach(); // restarted from that very callback
            else
                finished = std::move(thread);
        }
    }
    if (finished.joinable())
        finished.join();
    std::lock_guard guard(mutex);
    if (current && !current->cancel.load())
        return true;
    current = std::make_shared<Run>();
    thread = std::thread(&ThreadDisplayLink::run, this, current);
    return true;
}

void ThreadDisplayLink::stop()
{
    std::shared_ptr<Run> state;
    std::thread finishing;
    {
        std::lock_guard guard(mutex);
        state = std::move(current);
        // From its own callback the thread cannot be joined: it ends when the callback returns
        // and the next start, stop or the destructor joins it.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            finishing = std::move(thread);
    }
    if (state) {
        {
            std::lock_guard guard(state->mutex);
            state->cancel.store(true);
        }
        state->wake.notify_all();
        if (lock)
            lock->wakeWaiters(); // a tick waiting for the lock gives up
    }
    // Joining outside the link's mutex: the callback may ask isRunning meanwhile.
    if (finishing.joinable())
        finishing.join();
}

void ThreadDisplayLink::run(std::shared_ptr<Run> state)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
    auto next = Clock::now() + period;
    for (;;) {
        {
            std::unique_lock guard(state->mutex);
            if (state->wake.wait_until(guard, next, [&] { return state->cancel.load(); }))
                break;
        }
        tick(state->cancel);
        if (state->cancel.load())
            break;
        next += period;
        auto now = Clock::now();
        if (next <= now) // late: skip the missed refreshes
            next = now + period;
    }
    releaseThreadState();
}

// ---- ManualDisplayLink

namespace {
thread_local const ManualDisplayLink* firing = nullptr;
}

bool ManualDisplayLink::start()
{
    std::lock_guard guard(mutex);
    stopping.store(false);
    running.store(true);
    return true;
}

void ManualDisplayLink::stop()
{
    std::unique_lock guard(mutex);
    running.store(false);
    stopping.store(true);
    guard.unlock();
    if (lock)
        lock->wakeWaiters();
    // Ticks on other threads finish first; one of our own (stop from the callback) cannot.
    guard.lock();
    int own = firing == this ? 1 : 0;
    idle.wait(guard, [&] { return inFlight <= own; });
}

bool ManualDisplayLink::fire()
{
    {
        std::lock_guard guard(mutex);
        if (!running.load())
            return false;
        ++inFlight;
    }
    const ManualDisplayLink* outer = firing;
    firing = this;
    bool ran = tick(stopping);
    firing = outer;
    {
        std::lock_guard guard(mutex);
        --inFlight;
    }
    idle.notify_all();
    return ran;
}

} // namespace glp

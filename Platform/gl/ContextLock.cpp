#include "ContextLock.h"

namespace glp {

bool ContextLock::takeIfFree()
{
    auto self = std::this_thread::get_id();
    if (depth == 0) {
        owner = self;
        depth = 1;
        return true;
    }
    if (owner == self) {
        ++depth;
        return true;
    }
    return false;
}

void ContextLock::lock()
{
    std::unique_lock guard(mutex);
    freed.wait(guard, [this] { return takeIfFree(); });
}

bool ContextLock::tryLock()
{
    std::lock_guard guard(mutex);
    return takeIfFree();
}

bool ContextLock::lockUnless(const std::atomic<bool>& cancel)
{
    std::unique_lock guard(mutex);
    bool taken = false;
    freed.wait(guard, [&] { return cancel.load() || (taken = takeIfFree()); });
    return taken;
}

void ContextLock::unlock()
{
    {
        std::unique_lock guard(mutex);
        if (depth == 0 || owner != std::this_thread::get_id())
            return;
        if (depth > 1) {
            --depth;
            return;
        }
    }
    // Outermost unlock: the hook runs while this thread still owns the lock, outside the mutex
    // so that it may call into the driver.
    if (releaseHook)
        releaseHook();
    {
        std::lock_guard guard(mutex);
        depth = 0;
        owner = {};
    }
    freed.notify_all();
}

bool ContextLock::heldByCurrentThread() const
{
    std::lock_guard guard(mutex);
    return depth > 0 && owner == std::this_thread::get_id();
}

void ContextLock::wakeWaiters()
{
    // Taking the mutex orders the caller's store to the cancel flag before the waiters' check.
    { std::lock_guard guard(mutex); }
    freed.notify_all();
}

} // namespace glp

#pragma once
// The lock of one OpenGL context. A context is current on at most one thread: only the thread
// that holds this lock may make it current, and the outermost unlock clears it first (through
// the release hook its surface installs), so no thread leaves it current behind its back.
//
// The lock is recursive so that drawing code that locks again (a redraw from inside a display
// refresh) does not deadlock with itself. Waiters can be woken to give up (`lockUnless`), which
// lets a display link stop while its caller holds the lock and its callback waits for it.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace glp {

class ContextLock {
public:
    ContextLock() = default;
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

    void lock();
    bool tryLock();
    // Waits for the lock until it is free or `cancel` is raised; answers whether it was taken.
    // Whoever raises `cancel` calls wakeWaiters afterwards.
    bool lockUnless(const std::atomic<bool>& cancel);
    // Only the holder may unlock; from another thread this does nothing.
    void unlock();

    bool heldByCurrentThread() const;
    // Wakes every lockUnless waiter so that it looks at its cancel flag again.
    void wakeWaiters();

    // Runs on the outermost unlock, with the lock still held. The owner of the context sets it
    // once before anyone locks.
    void setReleaseHook(std::function<void()> hook) { releaseHook = std::move(hook); }

    // BasicLockable, for std::lock_guard and std::unique_lock.
    bool try_lock() { return tryLock(); }

private:
    bool takeIfFree(); // mutex held

    mutable std::mutex mutex;
    std::condition_variable freed;
    std::thread::id owner;
    int depth = 0;
    std::function<void()> releaseHook;
};

} // namespace glp

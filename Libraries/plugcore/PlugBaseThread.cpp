/*
 * Runs work() on a separate thread, with the mutex guarding stopRequested, the flag through which
 * stop() ends the loop.
 */
#include "PlugBaseThread.h"

#include <chrono>

PlugBaseThread::PlugBaseThread(int periodMs) : periodMs(periodMs) {}

PlugBaseThread::~PlugBaseThread() { stop(); }

void PlugBaseThread::start()
{
    if (worker.joinable())
        return;
    {
        std::lock_guard lock(mutex);
        stopRequested = false;
    }
    worker = std::thread([this] { run(); });
}

void PlugBaseThread::stop()
{
    {
        std::lock_guard lock(mutex);
        stopRequested = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void PlugBaseThread::run()
{
    std::unique_lock lock(mutex);
    while (!stopRequested) {
        // Unlocked so that stop() can set the flag during a long work(); the predicate is tested
        // before waiting, so that stop is not missed.
        lock.unlock();
        work();
        lock.lock();
        wake.wait_for(lock, std::chrono::milliseconds(periodMs.load()), [this] { return stopRequested; });
    }
}

#pragma once
// A periodic worker: once started, calls work() and then waits one period, until stopped.
// A subclass must call stop() in its own destructor: by the time ~PlugBaseThread runs, the
// subclass's work() is gone.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class PlugBaseThread {
public:
    explicit PlugBaseThread(int periodMs);
    PlugBaseThread(const PlugBaseThread&) = delete;
    PlugBaseThread& operator=(const PlugBaseThread&) = delete;
    virtual ~PlugBaseThread();

    // Does nothing while the worker runs.
    void start();
    // Ends the current wait at once and joins the worker.
    void stop();
    bool isRunning() const { return worker.joinable(); }
    virtual void setPeriod(int ms) { periodMs.store(ms); }

protected:
    virtual void work() = 0;
    virtual void run();

private:
    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;
    std::atomic<int> periodMs;
};

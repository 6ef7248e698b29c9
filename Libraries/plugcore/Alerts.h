#pragma once
// User-facing errors arise on any thread, but message boxes may only be shown from the editor's
// idle on the main thread. Alerts is the process-wide queue between the two.
#include <pthread.h>

#include <deque>
#include <string>

// The framework's base for classes that own one POSIX mutex; lockable with std::lock_guard.
class PlugBaseMutex {
public:
    PlugBaseMutex();
    PlugBaseMutex(const PlugBaseMutex&) = delete;
    PlugBaseMutex& operator=(const PlugBaseMutex&) = delete;
    virtual ~PlugBaseMutex();

    void lock();
    void unlock();

protected:
    pthread_mutex_t mutex;
};

class Alerts : public PlugBaseMutex {
public:
    // The queue of the process, made on first use.
    static Alerts& instance();

    // Queues copies of both texts (null counts as empty). Any thread; holds the lock only to append.
    void add(const char* title, const char* message);
    // Shows the alerts queued now, one message box each, in order, without holding the lock.
    // Alerts added meanwhile wait for the next call; a call from inside a shown box does nothing.
    // Main thread (the editor's idle).
    void showPending();

private:
    struct Alert {
        std::string title;
        std::string message;
    };

    Alerts() = default;

    std::deque<Alert> queue; // under the mutex
    bool showing = false;    // main thread only
};

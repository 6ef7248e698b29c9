#pragma once
// User-facing errors arise on any thread, but message boxes may only be shown from the editor's
// idle on the main thread. Alerts is the process-wide queue between the two.
#include "PlugBaseMutex.h"

#include <deque>
#include <string>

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

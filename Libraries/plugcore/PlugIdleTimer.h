#pragma once
// One process-wide 10 ms timer that gives every live plug-in instance its idle tick (the host's
// idle, then timerIdle) and then its editor's idle, independent of the host's idle calls.
// Plug-ins register at the end of their constructor and unregister in their destructor; the
// last one to unregister leaves no timer behind.
//
// Where the timer runs: on a host timer when one is installed (a Linux host's run loop, offered
// while an editor view is attached), else on the stand-in run loop of the calling thread, which
// fires only when that loop is pumped. The latest host timer installed drives the ticks; when it
// goes, the one installed before it takes over, and after the last the stand-in.
//
// Threads: registration, unregistration, host timers coming and going and ticks all run on the
// main thread; nothing is locked. Each change rebuilds the timer, so the stand-in timer runs on
// the run loop of the thread that made the last change. A plug-in may register or unregister
// instances, itself included, from inside its idle call.
#include <cstdint>
#include <functional>

class PlugBase;

class PlugIdleTimer {
public:
    static constexpr double kInterval = 0.01; // seconds
    static constexpr uint32_t kIntervalMilliseconds = 10;

    // A repeating timer of the host's UI thread.
    class HostTimer {
    public:
        virtual ~HostTimer() = default;
        // Calls tick every interval on the host's UI thread until stop; false when the host
        // refuses (the idle timer then runs on the next source).
        virtual bool start(uint32_t milliseconds, std::function<void()> tick) = 0;
        virtual void stop() = 0;
    };

    // Appends plug to the list and (re)starts the timer.
    static void registerPlug(PlugBase* plug);
    // Removes plug from the list; the timer runs on while other instances are registered, and
    // none is started for an empty list.
    static void unregisterPlug(PlugBase* plug);
    // A timer exists: at least one instance is registered.
    static bool isRunning();

    // The timer moves to host (the caller keeps it alive until removeHostTimer). Adding one that
    // is installed already does nothing.
    static void addHostTimer(HostTimer* host);
    // The timer moves back to the previous host timer, or to the stand-in.
    static void removeHostTimer(HostTimer* host);
    // The host timer the ticks come from now; null while they come from the stand-in or stop.
    static HostTimer* activeHostTimer();

private:
    static void start();
    static void stop();
    static void tick();
};

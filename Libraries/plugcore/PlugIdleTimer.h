#pragma once
// One process-wide 10 ms timer that gives every live plug-in instance its idle tick (the host's
// idle, then timerIdle) and then its editor's idle, independent of the host's idle calls.
// Plug-ins register at the end of their constructor and unregister in their destructor; the
// last one to unregister leaves no timer behind.
//
// Threads: registration, unregistration and ticks all run on the main thread; nothing is locked.
// Each (un)registration rebuilds the timer on the run loop of the calling thread, so the timer
// runs on the run loop of the thread that registered or unregistered last. A plug-in may
// register or unregister instances, itself included, from inside its idle call.
class PlugBase;

class PlugIdleTimer {
public:
    static constexpr double kInterval = 0.01; // seconds

    // Appends plug to the list and (re)starts the timer on the calling thread's run loop.
    static void registerPlug(PlugBase* plug);
    // Removes plug from the list; the timer runs on while other instances are registered, and
    // none is started for an empty list.
    static void unregisterPlug(PlugBase* plug);
    // A timer exists: at least one instance is registered.
    static bool isRunning();

private:
    static void start();
    static void stop();
    static void tick();
};

// The host's UI-thread loop as a Linux plug-in sees it through Linux::IRunLoop: poll over the file
// descriptors plug-ins register and the host's own X connection, and the plug-ins' timers. Every
// callback runs on the thread that made the loop, inside run calls.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vst3host {

using namespace Steinberg;

class RunLoop
{
public:
    using Clock = std::chrono::steady_clock;

    // warn receives messages about plug-ins misusing the loop; by default they are dropped.
    explicit RunLoop(std::function<void(const std::string&)> warn = {});
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Linux::IRunLoop. The loop holds a reference to each handler while it is registered.
    // Calls from another thread than the loop's are refused (kResultFalse) with a warning.
    tresult registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd);
    tresult unregisterEventHandler(Linux::IEventHandler* handler);
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds);
    tresult unregisterTimer(Linux::ITimerHandler* handler);

    // The host's own source: dispatch runs when fd is readable or pending() says events are
    // queued already (Xlib reads ahead of poll).
    void setHostSource(int fd, std::function<bool()> pending, std::function<void()> dispatch);

    // Runs until done() holds or timeout passes; answers done().
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    void runFor(std::chrono::milliseconds time);
    // Runs at least quiet, and on until no descriptor had anything for quiet (at most limit):
    // what an injected event caused has then been handled.
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(40),
                std::chrono::milliseconds limit = std::chrono::seconds(2));

    // Timer callbacks made so far.
    uint64_t timerTicks() const { return timerTicks_; }
    size_t handlerCount() const { return handlers_.size(); }
    size_t timerCount() const { return timers_.size(); }
    // Drops (and releases) every registration left.
    void clear();

private:
    struct Handler {
        uint64_t serial;
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        uint64_t serial;
        Linux::ITimerHandler* handler;
        Clock::duration interval;
        Clock::time_point due;
    };

    bool onLoopThread(const char* call);
    void iterate(Clock::time_point deadline);
    bool handlerRegistered(uint64_t serial) const;
    bool timerRegistered(uint64_t serial) const;

    std::thread::id thread_;
    std::function<void(const std::string&)> warn_;
    std::vector<Handler> handlers_;
    std::vector<Timer> timers_;
    uint64_t nextSerial_ = 1;
    uint64_t timerTicks_ = 0;
    uint64_t activity_ = 0; // descriptor dispatches, for settle
    int hostFd_ = -1;
    std::function<bool()> hostPending_;
    std::function<void()> hostDispatch_;
};

} // namespace vst3host

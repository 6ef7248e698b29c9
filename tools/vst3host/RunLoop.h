// The host's UI-thread loop as a Linux plug-in sees it through Linux::IRunLoop: poll over the file
// descriptors plug-ins register and the host's own X connection, and the plug-ins' timers. Every
// callback runs on the thread that made the loop, inside run calls. Other threads may post tasks
// to it and watch how busy it is (post, awaitCalm).
#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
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

    // Any thread: task runs on the loop's thread, in the order posted, from a run call that is not
    // itself inside a task (a task that runs the loop does not see the next one start).
    void post(std::function<void()> task);
    // Another thread than the loop's: waits until no descriptor or task has been dispatched for
    // quiet and no callback runs, or, when one callback has run for blocked (a plug-in sitting in
    // a modal wait inside it, handling events there), until nothing was dispatched for three
    // times quiet. False when limit passes first.
    bool awaitCalm(std::chrono::milliseconds quiet, std::chrono::milliseconds blocked,
                   std::chrono::milliseconds limit) const;

    // Timer callbacks made so far (any thread).
    uint64_t timerTicks() const { return timerTicks_.load(); }
    size_t handlerCount() const { return handlers_.size(); }
    // Any thread.
    size_t timerCount() const { return timerCount_.load(); }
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

    // Marks a callback under way, for awaitCalm; counted is a dispatch (timers are not: they tick
    // on their own).
    class Callback
    {
    public:
        Callback(RunLoop& loop, bool counted);
        ~Callback();
        Callback(const Callback&) = delete;
        Callback& operator=(const Callback&) = delete;

    private:
        RunLoop& loop_;
        bool counted_;
    };

    bool onLoopThread(const char* call);
    void iterate(Clock::time_point deadline);
    bool runTasks();
    void countTimers() { timerCount_.store(timers_.size()); }
    bool handlerRegistered(uint64_t serial) const;
    bool timerRegistered(uint64_t serial) const;

    std::thread::id thread_;
    std::function<void(const std::string&)> warn_;
    std::vector<Handler> handlers_;
    std::vector<Timer> timers_;
    uint64_t nextSerial_ = 1;
    std::atomic<uint64_t> timerTicks_{0};
    std::atomic<size_t> timerCount_{0};
    // Starts and ends of descriptor dispatches and tasks, for settle and awaitCalm.
    std::atomic<uint64_t> activity_{0};
    // Since when (steady clock, ns) the outermost callback runs; 0 when none does.
    std::atomic<int64_t> busySince_{0};
    int callbackDepth_ = 0;
    int taskDepth_ = 0;
    int wakeFd_ = -1; // an eventfd: readable while tasks wait
    std::mutex tasksMutex_;
    std::deque<std::function<void()>> tasks_;
    int hostFd_ = -1;
    std::function<bool()> hostPending_;
    std::function<void()> hostDispatch_;
};

} // namespace vst3host

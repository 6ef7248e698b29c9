/*
 * Runs timers, descriptor handlers, posted tasks and the host's own event source on one thread, by
 * repeated short polls. runUntil() calls iterate() until its condition holds or time is up;
 * runFor() and settle() only supply a condition. One pass runs the waiting tasks, or else host
 * events already queued, or else the due timers followed by a poll. Callbacks may run the loop
 * again or change the registrations, so a pass works on copies, finds entries by serial number and
 * tracks nesting depth. Atomic counters let another thread follow all this through awaitCalm().
 */
#include "RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vst3host {

namespace {
// Waits stay short so that time-based conditions of runUntil are seen promptly.
constexpr long long kLongestPoll = 10;

int64_t nanosecondsNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(RunLoop::Clock::now().time_since_epoch()).count();
}
} // namespace

RunLoop::RunLoop(std::function<void(const std::string&)> warn)
    : thread_(std::this_thread::get_id()), warn_(std::move(warn)), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    // An empty warn_ is replaced here so that later calls need no test.
    if (!warn_)
        warn_ = [](const std::string&) {};
}

RunLoop::~RunLoop()
{
    clear();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

RunLoop::Callback::Callback(RunLoop& loop, bool counted) : loop_(loop), counted_(counted)
{
    // Only the outermost callback sets the time. One nested in it, from a handler that runs the
    // loop itself, leaves it alone, so busySince_ covers the whole stay.
    if (loop_.callbackDepth_++ == 0)
        loop_.busySince_.store(nanosecondsNow());
    if (counted_)
        ++loop_.activity_;
}

RunLoop::Callback::~Callback()
{
    // Counting the end as well makes the quiet time start when a long callback finishes, not when
    // it began.
    if (counted_)
        ++loop_.activity_;
    if (--loop_.callbackDepth_ == 0)
        loop_.busySince_.store(0);
}

void RunLoop::post(std::function<void()> task)
{
    {
        // Queued before the eventfd is written, so a loop woken by the write finds the task there.
        std::lock_guard<std::mutex> lock(tasksMutex_);
        tasks_.push_back(std::move(task));
    }
    uint64_t one = 1;
    if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) {
        // Full counter (cannot happen at this rate) or no eventfd: the loop's short polls still see the task.
    }
}

bool RunLoop::runTasks()
{
    // This returns before the eventfd is read, which is why iterate() keeps it out of the poll
    // during a task: it would stay readable and each poll would return at once.
    if (taskDepth_ > 0)
        return false;
    std::deque<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(tasksMutex_);
        // Swapping the queue out lets tasks run without the lock, so they may call post()
        // themselves; what they add waits for a later pass, which keeps the order.
        due.swap(tasks_);
    }
    uint64_t count = 0;
    // Reading resets the counter, but the queue decides what runs: a task posted just after the
    // swap stays in tasks_ for the next pass, even if its wake-up is used up here.
    if (wakeFd_ >= 0 && ::read(wakeFd_, &count, sizeof count) < 0) {
        // Nothing to read (EAGAIN): what was posted is in due already.
    }
    if (due.empty())
        return false;
    for (size_t i = 0; i < due.size(); ++i) {
        ++taskDepth_;
        {
            Callback callback(*this, true);
            due[i]();
        }
        --taskDepth_;
    }
    return true;
}

bool RunLoop::awaitCalm(std::chrono::milliseconds quiet, std::chrono::milliseconds blocked,
                        std::chrono::milliseconds limit) const
{
    Clock::time_point start = Clock::now();
    uint64_t seen = activity_.load();
    Clock::time_point calm = start;
    while (true) {
        Clock::time_point now = Clock::now();
        uint64_t activity = activity_.load();
        if (activity != seen) {
            seen = activity;
            calm = now;
        }
        // Loaded once, so that the idle test and the busy time use the same value even if a
        // callback starts or ends meanwhile.
        int64_t since = busySince_.load();
        auto busyFor = std::chrono::nanoseconds(since == 0 ? 0 : nanosecondsNow() - since);
        // With quiet 40 ms and blocked 500 ms, an idle loop passes after 40 ms without activity.
        // Inside a callback it takes 500 ms of running and 120 ms without a dispatch.
        if (since == 0 ? now - calm >= quiet : busyFor >= blocked && now - calm >= 3 * quiet)
            return true;
        if (now - start >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool RunLoop::onLoopThread(const char* call)
{
    if (std::this_thread::get_id() == thread_)
        return true;
    warn_(std::string(call) + " called from another thread than the host's UI thread");
    return false;
}

tresult RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (!onLoopThread("registerEventHandler"))
        return kResultFalse;
    if (!handler || fd < 0)
        return kInvalidArgument;
    handler->addRef();
    handlers_.push_back({nextSerial_++, handler, fd});
    return kResultTrue;
}

tresult RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    if (!onLoopThread("unregisterEventHandler"))
        return kResultFalse;
    // Puts all registrations of this handler at the back, whatever their descriptors, and keeps
    // the others in order.
    auto gone = std::stable_partition(handlers_.begin(), handlers_.end(),
                                      [&](const Handler& h) { return h.handler != handler; });
    if (gone == handlers_.end())
        return kResultFalse;
    std::vector<Handler> removed(gone, handlers_.end());
    handlers_.erase(gone, handlers_.end());
    // Released only after handlers_ is up to date: the last release may destroy the handler, and
    // its destructor may call the loop again.
    for (const Handler& h : removed)
        h.handler->release();
    return kResultTrue;
}

tresult RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (!onLoopThread("registerTimer"))
        return kResultFalse;
    if (!handler)
        return kInvalidArgument;
    // A zero interval would spin the loop; a day is plenty for a UI timer.
    auto interval = std::chrono::milliseconds(std::clamp<Linux::TimerInterval>(milliseconds, 1, 86400000));
    handler->addRef();
    timers_.push_back({nextSerial_++, handler, interval, Clock::now() + interval});
    countTimers();
    return kResultTrue;
}

tresult RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    if (!onLoopThread("unregisterTimer"))
        return kResultFalse;
    auto gone = std::stable_partition(timers_.begin(), timers_.end(),
                                      [&](const Timer& t) { return t.handler != handler; });
    if (gone == timers_.end())
        return kResultFalse;
    std::vector<Timer> removed(gone, timers_.end());
    timers_.erase(gone, timers_.end());
    // Other threads read the count but must not touch timers_, so the atomic copy is renewed after
    // each change.
    countTimers();
    for (const Timer& t : removed)
        t.handler->release();
    return kResultTrue;
}

void RunLoop::clear()
{
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
    // The lists are emptied before any release, so a handler that unregisters while being
    // destroyed finds nothing left and is not released twice.
    handlers.swap(handlers_);
    timers.swap(timers_);
    countTimers();
    for (const Handler& h : handlers)
        h.handler->release();
    for (const Timer& t : timers)
        t.handler->release();
}

void RunLoop::setHostSource(int fd, std::function<bool()> pending, std::function<void()> dispatch)
{
    hostFd_ = fd;
    hostPending_ = std::move(pending);
    hostDispatch_ = std::move(dispatch);
}

bool RunLoop::handlerRegistered(uint64_t serial) const
{
    return std::any_of(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return h.serial == serial; });
}

bool RunLoop::timerRegistered(uint64_t serial) const
{
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.serial == serial; });
}

void RunLoop::iterate(Clock::time_point deadline)
{
    // Returning after one batch lets runUntil() test its condition before timers and descriptors
    // get their turn.
    if (runTasks())
        return;
    if (hostPending_ && hostPending_()) {
        Callback callback(*this, true);
        hostDispatch_();
        return;
    }

    // Callbacks may register and unregister: work on copies, and call only what is still registered.
    Clock::time_point now = Clock::now();
    std::vector<Timer> timers = timers_;
    for (const Timer& timer : timers) {
        if (timer.due > now || !timerRegistered(timer.serial))
            continue;
        // Changes the live entry, not the copy, and does so before the call, so a handler that
        // runs the loop does not find the same tick still due. With due 100 and interval 30, now
        // 110 gives 130, but now 200 gives 230.
        for (Timer& t : timers_) {
            if (t.serial == timer.serial) {
                // No bursts to catch up after a stall: the next tick is an interval away.
                t.due = t.due + t.interval > now ? t.due + t.interval : now + t.interval;
            }
        }
        ++timerTicks_;
        Callback callback(*this, false);
        // This reference keeps the handler alive if it unregisters itself inside onTimer().
        timer.handler->addRef();
        timer.handler->onTimer();
        timer.handler->release();
    }

    now = Clock::now();
    Clock::time_point wake = deadline;
    for (const Timer& t : timers_)
        wake = std::min(wake, t.due);
    // Rounded up, because 0.4 ms cut to 0 would make the loop spin until the timer is due. A time
    // already past is negative and becomes 0 in the clamp below.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();

    std::vector<pollfd> fds;
    // Results are matched by position, so fds must keep this order: host, handlers, wake. The wake
    // entry's result is not looked at; it only ends the poll, and the next pass runs the tasks.
    std::vector<Handler> polled = handlers_;
    if (hostFd_ >= 0)
        fds.push_back({hostFd_, POLLIN, 0});
    for (const Handler& h : polled)
        fds.push_back({h.fd, POLLIN, 0});
    // While a task runs, the next ones wait for it: the wake descriptor stays out of the poll.
    if (wakeFd_ >= 0 && taskDepth_ == 0)
        fds.push_back({wakeFd_, POLLIN, 0});
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait, 0, kLongestPoll)));
    if (ready <= 0)
        return; // timeout, or EINTR: the caller loops
    size_t index = 0;
    if (hostFd_ >= 0) {
        if (fds[index].revents != 0 && hostDispatch_) {
            Callback callback(*this, true);
            hostDispatch_();
        }
        ++index;
    }
    for (const Handler& h : polled) {
        short revents = fds[index++].revents;
        // Any bit counts, including POLLHUP and POLLERR, which poll reports unasked. An earlier
        // callback of this pass may have removed the entry, and the serial tells it from a newer
        // registration of the same handler.
        if (revents == 0 || !handlerRegistered(h.serial))
            continue;
        // poll reports a closed descriptor at once every time, so keeping the entry would turn the
        // loop into a busy spin.
        if (revents & POLLNVAL) {
            warn_("descriptor " + std::to_string(h.fd) + " registered with the run loop is not open; dropped");
            handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                           [&](const Handler& x) { return x.serial == h.serial; }),
                            handlers_.end());
            h.handler->release();
            continue;
        }
        Callback callback(*this, true);
        h.handler->addRef();
        h.handler->onFDIsSet(h.fd);
        h.handler->release();
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    Clock::time_point deadline = Clock::now() + timeout;
    // A condition that already holds returns without running anything, even with tasks waiting. At
    // the deadline it gets one last test, since the final pass may have met it.
    while (!done()) {
        if (Clock::now() >= deadline)
            return done();
        iterate(deadline);
    }
    return true;
}

void RunLoop::runFor(std::chrono::milliseconds time)
{
    runUntil([] { return false; }, time);
}

void RunLoop::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    uint64_t seen = activity_.load();
    Clock::time_point calm = Clock::now();
    runUntil(
        [&] {
            Clock::time_point now = Clock::now();
            // Tested between passes, so an idle loop notices within about one poll. Timer ticks do
            // not change activity_ and so do not hold this up. With quiet 40 ms, a dispatch seen
            // at 25 ms moves the end to about 65 ms.
            if (activity_ != seen) {
                seen = activity_;
                calm = now;
            }
            return now - calm >= quiet;
        },
        limit);
}

} // namespace vst3host

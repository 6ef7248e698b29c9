// The host's run loop as plug-ins use it through Linux::IRunLoop: descriptors, timers, changes
// made from inside callbacks, closed descriptors and calls from a foreign thread; and as the
// script thread uses it: tasks posted to it, and waiting for it to calm down.
#include "HostObjects.h"
#include "RunLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace vst3host;
using namespace std::chrono_literals;

namespace {

// Takes one byte from the descriptor per call. Without that read the pipe would stay readable and
// the loop would call again for the same signal.
class EventHandler : public HostObject<Linux::IEventHandler>
{
public:
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
        ++calls;
        char byte = 0;
        // The pipe blocks, so a call with no byte waiting would hang here; failedReads counts
        // errors and end of file.
        if (read(fd, &byte, 1) != 1)
            ++failedReads;
        // Calling an empty std::function throws, and several tests set no action.
        if (action)
            action();
    }
    int calls = 0;
    int failedReads = 0;
    std::function<void()> action;
};

class TimerHandler : public HostObject<Linux::ITimerHandler>
{
public:
    void PLUGIN_API onTimer() override
    {
        // Counted before the action runs, so an action that compares calls with 3 sees the third
        // tick as 3.
        ++calls;
        if (action)
            action();
    }
    int calls = 0;
    std::function<void()> action;
};

// Owns both ends and closes them at the end of the test; the -1 values keep the destructor from
// closing anything if pipe() failed.
struct Pipe {
    // EXPECT rather than ASSERT, because ASSERT returns from the function, which a constructor
    // does not allow.
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    void signal() { ASSERT_EQ(write(fds[1], "x", 1), 1); }
    int fds[2] = {-1, -1};
};

} // namespace

TEST(RunLoop, CallsAHandlerWhenItsDescriptorIsReadable)
{
    std::vector<std::string> warnings;
    RunLoop loop([&](const std::string& w) { warnings.push_back(w); });
    EventHandler handler;
    Pipe pipe;
    ASSERT_EQ(loop.registerEventHandler(&handler, pipe.fds[0]), kResultTrue);
    EXPECT_EQ(handler.references(), 1); // the loop keeps it alive while registered
    // The pipe is still empty, so running the loop must not lead to a call.
    loop.runFor(20ms);
    EXPECT_EQ(handler.calls, 0);
    pipe.signal();
    EXPECT_TRUE(loop.runUntil([&] { return handler.calls == 1; }, 2s));
    EXPECT_EQ(handler.failedReads, 0);
    EXPECT_EQ(loop.unregisterEventHandler(&handler), kResultTrue);
    EXPECT_EQ(handler.references(), 0);
    // This byte stays unread: the descriptor is readable, but nobody is registered for it any
    // more.
    pipe.signal();
    loop.runFor(20ms);
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(loop.unregisterEventHandler(&handler), kResultFalse); // not registered any more
    EXPECT_TRUE(warnings.empty());
}

TEST(RunLoop, RefusesInvalidRegistrations)
{
    RunLoop loop;
    EventHandler handler;
    EXPECT_EQ(loop.registerEventHandler(nullptr, 0), kInvalidArgument);
    EXPECT_EQ(loop.registerEventHandler(&handler, -1), kInvalidArgument);
    EXPECT_EQ(loop.registerTimer(nullptr, 10), kInvalidArgument);
    // A refused registration leaves nothing behind, neither an entry in the loop nor a reference
    // on the handler.
    EXPECT_EQ(loop.handlerCount() + loop.timerCount(), 0u);
    EXPECT_EQ(handler.references(), 0);
}

TEST(RunLoop, TimersTickUntilUnregisteredEvenFromTheirOwnCallback)
{
    RunLoop loop;
    TimerHandler timer;
    ASSERT_EQ(loop.registerTimer(&timer, 5), kResultTrue);
    // The third tick removes the timer from inside its own callback, so the loop has to cope with
    // the entry going away during the call.
    timer.action = [&] {
        if (timer.calls == 3)
            loop.unregisterTimer(&timer);
    };
    EXPECT_TRUE(loop.runUntil([&] { return timer.calls == 3; }, 2s));
    // Time for about eight more ticks at 5 ms, if the timer were still registered.
    loop.runFor(40ms);
    EXPECT_EQ(timer.calls, 3);
    EXPECT_EQ(loop.timerTicks(), 3u);
    EXPECT_EQ(timer.references(), 0);
}

TEST(RunLoop, AHandlerUnregisteredByAnotherCallbackIsNotCalledAfterwards)
{
    RunLoop loop;
    EventHandler first;
    EventHandler second;
    Pipe a;
    Pipe b;
    ASSERT_EQ(loop.registerEventHandler(&first, a.fds[0]), kResultTrue);
    ASSERT_EQ(loop.registerEventHandler(&second, b.fds[0]), kResultTrue);
    // Both are readable in the same poll; whichever runs first removes the other.
    first.action = [&] { loop.unregisterEventHandler(&second); };
    second.action = [&] { loop.unregisterEventHandler(&first); };
    a.signal();
    b.signal();
    EXPECT_TRUE(loop.runUntil([&] { return first.calls + second.calls > 0; }, 2s));
    loop.runFor(30ms);
    // The order of the two is left open, so the sum is checked: 1 + 0 or 0 + 1. A 2 would mean
    // that the removed handler was still called from the same poll.
    EXPECT_EQ(first.calls + second.calls, 1);
    EXPECT_EQ(loop.handlerCount(), 1u);
    // Releases the handler that is left while it still exists; the loop was declared first and is
    // destroyed last.
    loop.clear();
    EXPECT_EQ(first.references() + second.references(), 0);
}

TEST(RunLoop, DropsADescriptorClosedWhileRegistered)
{
    std::vector<std::string> warnings;
    RunLoop loop([&](const std::string& w) { warnings.push_back(w); });
    EventHandler handler;
    // A plain array instead of Pipe, whose destructor would close the read end a second time.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(loop.registerEventHandler(&handler, fds[0]), kResultTrue);
    // No descriptor is opened between this close and the run, as a new one could get the same
    // number and look like the registered one.
    close(fds[0]);
    loop.runFor(30ms);
    close(fds[1]);
    EXPECT_EQ(handler.calls, 0);
    EXPECT_EQ(loop.handlerCount(), 0u);
    EXPECT_EQ(handler.references(), 0);
    // One warning for the whole 30 ms shows that the entry was dropped at the first report and not
    // polled again.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("not open"), std::string::npos);
}

TEST(RunLoop, RefusesCallsFromAnotherThread)
{
    std::vector<std::string> warnings;
    RunLoop loop([&](const std::string& w) { warnings.push_back(w); });
    EventHandler handler;
    TimerHandler timer;
    Pipe pipe;
    // Zero is kResultTrue here, so a result that was not written cannot pass for a refusal.
    tresult results[2] = {};
    std::thread other([&] {
        results[0] = loop.registerEventHandler(&handler, pipe.fds[0]);
        results[1] = loop.registerTimer(&timer, 10);
    });
    // After the join, results and warnings can be read without a race.
    other.join();
    EXPECT_EQ(results[0], kResultFalse);
    EXPECT_EQ(results[1], kResultFalse);
    EXPECT_EQ(loop.handlerCount() + loop.timerCount(), 0u);
    EXPECT_EQ(warnings.size(), 2u);
}

TEST(RunLoop, RunsPostedTasksInOrderOnItsThreadAndOneAtATime)
{
    RunLoop loop;
    std::vector<std::string> log;
    std::vector<std::thread::id> threads;
    // Unlike registering, posting is allowed from a foreign thread; the tasks still run on the
    // loop's own.
    std::thread other([&] {
        for (int i = 0; i < 3; ++i)
            loop.post([&, i] {
                log.push_back("task " + std::to_string(i));
                threads.push_back(std::this_thread::get_id());
            });
    });
    // Joining first puts the three tasks ahead of the two posted below, which fixes the expected
    // order.
    other.join();
    // A task that runs the loop itself does not see the next one start inside it.
    loop.post([&] {
        log.push_back("runs the loop");
        // "after" is already queued when this nested run begins, yet it must wait until the outer
        // task has returned.
        loop.runFor(30ms);
        log.push_back("ran the loop");
    });
    loop.post([&] { log.push_back("after"); });
    // Six entries: three numbered tasks, two from the task that runs the loop, and "after".
    EXPECT_TRUE(loop.runUntil([&] { return log.size() == 6; }, 2s));
    EXPECT_EQ(log, (std::vector<std::string>{"task 0", "task 1", "task 2", "runs the loop", "ran the loop", "after"}));
    EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

TEST(RunLoop, AwaitCalmWaitsForACallbackToEndUnlessItBlocksInside)
{
    RunLoop loop;
    EventHandler handler;
    Pipe pipe;
    ASSERT_EQ(loop.registerEventHandler(&handler, pipe.fds[0]), kResultTrue);
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> release{false};
    // Starts a watcher that notes whether the callback had ended when awaitCalm returned. blocked
    // is captured by copy because the parameter is gone once watch returns.
    auto watch = [&](std::chrono::milliseconds blocked, bool& endedWhenCalm) {
        return std::thread([&, blocked] {
            // Without this wait the loop could be found calm before the callback had even begun.
            while (!started)
                std::this_thread::sleep_for(1ms);
            EXPECT_TRUE(loop.awaitCalm(20ms, blocked, 20s));
            endedWhenCalm = ended;
            // Set after endedWhenCalm is stored: the second callback ends on release, so the other
            // order could record its end by mistake.
            release = true;
        });
    };

    // A callback busy for a while: calm comes after it.
    handler.action = [&] {
        started = true;
        std::this_thread::sleep_for(150ms);
        ended = true;
    };
    bool endedWhenCalm = false;
    // The 150 ms callback stays far below the 10 s allowed for blocking, so awaitCalm has to wait
    // for its end.
    std::thread watcher = watch(10s, endedWhenCalm);
    pipe.signal();
    // Waiting for release as well keeps the loop running until the watcher has its answer.
    EXPECT_TRUE(loop.runUntil([&] { return ended && release; }, 20s));
    watcher.join();
    EXPECT_TRUE(endedWhenCalm);

    // A callback that waits inside (a modal operation) until the watcher gives up on it.
    started = ended = release = false;
    handler.action = [&] {
        started = true;
        // Callback and watcher depend on each other: release comes after awaitCalm returns, so
        // awaitCalm has to give up on the callback after 100 ms instead of waiting for its end.
        while (!release)
            std::this_thread::sleep_for(1ms);
        ended = true;
    };
    watcher = watch(100ms, endedWhenCalm);
    pipe.signal();
    EXPECT_TRUE(loop.runUntil([&] { return ended.load(); }, 20s));
    watcher.join();
    EXPECT_FALSE(endedWhenCalm);
    loop.clear();
}

#include "DisplayLink.h"
#include "GLSurface.h"
#include "GLTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

using namespace gltest;
using namespace std::chrono_literals;
using glp::ContextLock;
using glp::CurrentScope;
using glp::ManualDisplayLink;
using glp::PixelImage;
using glp::ThreadDisplayLink;

namespace {

// Waits for `done` with a deadline far beyond any normal run; a test that would hang fails.
template <class Predicate>
bool eventually(Predicate done, std::chrono::milliseconds limit = 10s)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Runs `step` on a helper thread; a step that does not return in time is a deadlock, which ends
// the test process with a message instead of hanging the run.
template <class Step>
void withinDeadline(const char* what, Step step)
{
    auto done = std::async(std::launch::async, step);
    if (done.wait_for(10s) != std::future_status::ready) {
        std::fprintf(stderr, "deadlock: %s did not return\n", what);
        std::_Exit(1);
    }
    done.get();
}

} // namespace

TEST(ThreadDisplayLink, TicksUntilStoppedAndAgainAfterRestart)
{
    ThreadDisplayLink link;
    EXPECT_EQ(link.rate(), 60.0);
    EXPECT_FALSE(link.start()); // nothing to call
    std::atomic<int> calls{0};
    ASSERT_TRUE(link.setCallback([&] { ++calls; }));
    ASSERT_TRUE(link.start());
    EXPECT_TRUE(link.isRunning());
    EXPECT_FALSE(link.setCallback([] {})); // not while running
    ASSERT_TRUE(eventually([&] { return calls.load() >= 3; }));
    link.stop();
    EXPECT_FALSE(link.isRunning());
    int afterStop = calls.load();
    std::this_thread::sleep_for(60ms); // several refreshes
    EXPECT_EQ(calls.load(), afterStop);
    EXPECT_EQ(link.ticks(), static_cast<uint64_t>(afterStop));

    ASSERT_TRUE(link.start());
    ASSERT_TRUE(eventually([&] { return calls.load() > afterStop; }));
    link.stop();
    link.stop(); // twice is harmless
}

TEST(ThreadDisplayLink, CallbackRunsWithTheBoundLockHeld)
{
    ContextLock lock;
    ThreadDisplayLink link;
    std::atomic<int> held{0}, calls{0};
    link.setCallback([&] {
        held += lock.heldByCurrentThread() ? 1 : 0;
        ++calls;
    });
    link.bindLock(&lock);
    link.start();
    ASSERT_TRUE(eventually([&] { return calls.load() >= 2; }));
    link.stop();
    EXPECT_EQ(held.load(), calls.load());
    EXPECT_TRUE(lock.tryLock()); // released after each tick
    lock.unlock();
}

TEST(ThreadDisplayLink, StopWhileHoldingTheLockThatTheCallbackWaitsFor)
{
    ContextLock lock;
    ThreadDisplayLink link;
    std::atomic<int> calls{0};
    link.setCallback([&] { ++calls; });
    link.bindLock(&lock);

    lock.lock();
    link.start();
    std::this_thread::sleep_for(50ms); // the first tick is due and waits for the lock
    withinDeadline("stop with the lock held", [&] { link.stop(); });
    lock.unlock();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.load(), 0);
}

TEST(ThreadDisplayLink, StopFromItsOwnCallback)
{
    ThreadDisplayLink link;
    std::atomic<int> calls{0};
    link.setCallback([&] {
        ++calls;
        link.stop();
    });
    link.start();
    ASSERT_TRUE(eventually([&] { return !link.isRunning(); }));
    withinDeadline("stop after a stop from the callback", [&] { link.stop(); });
    EXPECT_EQ(calls.load(), 1);
    // It starts again after that.
    link.start();
    ASSERT_TRUE(eventually([&] { return calls.load() == 2 && !link.isRunning(); }));
}

TEST(ThreadDisplayLink, DestroyedWhileRunning)
{
    std::atomic<int> calls{0};
    {
        ThreadDisplayLink link(200.0);
        link.setCallback([&] { ++calls; });
        link.start();
        ASSERT_TRUE(eventually([&] { return calls.load() > 0; }));
    }
    int after = calls.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(calls.load(), after);
}

TEST(ManualDisplayLink, FiresOnTheCallingThreadOnlyWhileStarted)
{
    ContextLock lock;
    ManualDisplayLink link;
    int calls = 0;
    bool held = false;
    std::thread::id caller;
    link.setCallback([&] {
        ++calls;
        held = lock.heldByCurrentThread();
        caller = std::this_thread::get_id();
    });
    link.bindLock(&lock);
    EXPECT_FALSE(link.fire());
    link.start();
    EXPECT_TRUE(link.fire());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(held);
    EXPECT_EQ(caller, std::this_thread::get_id());
    EXPECT_FALSE(lock.heldByCurrentThread());
    link.stop();
    EXPECT_FALSE(link.fire());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(link.ticks(), 1u);
}

TEST(ManualDisplayLink, StopWakesAFireWaitingForTheLock)
{
    ContextLock lock;
    ManualDisplayLink link;
    std::atomic<int> calls{0};
    link.setCallback([&] { ++calls; });
    link.bindLock(&lock);
    link.start();

    lock.lock();
    auto fired = std::async(std::launch::async, [&] { return link.fire(); });
    std::this_thread::sleep_for(20ms); // the fire waits for the lock
    withinDeadline("stop of a manual link with the lock held", [&] { link.stop(); });
    EXPECT_EQ(fired.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(fired.get());
    lock.unlock();
    EXPECT_EQ(calls.load(), 0);
}

// The display thread draws into the surface on every refresh while the main thread locks it and
// draws and reads its own frames: neither sees the other's drawing inside its lock, and the context
// is never current on two threads at once.
TEST(DisplayLinkDrawing, DisplayThreadAndMainThreadTakeTurnsOnTheContext)
{
    glp::SurfaceConfig config;
    config.width = 32;
    config.height = 24;
    std::string error;
    auto surface = glp::createHeadlessSurface(config, &error);
    ASSERT_TRUE(surface) << error;

    std::atomic<int> currentHolders{0}, maxHolders{0}, frames{0}, refused{0};
    auto enter = [&] {
        int now = ++currentHolders;
        int seen = maxHolders.load();
        while (now > seen && !maxHolders.compare_exchange_weak(seen, now)) {
        }
    };

    ThreadDisplayLink link(250.0);
    link.bindLock(&surface->contextLock());
    link.setCallback([&] {
        if (!surface->makeCurrent()) {
            ++refused;
            return;
        }
        enter();
        pixelProjection(surface->pixelWidth(), surface->pixelHeight());
        clearTo(kGreen);
        quad(0, 0, 8, 8, kBlue);
        glFinish();
        surface->flush();
        --currentHolders;
        ++frames;
    });
    ASSERT_TRUE(link.start());

    int mixed = 0;
    for (int i = 0; i < 40; ++i) {
        CurrentScope scope(*surface);
        ASSERT_TRUE(scope.ok());
        enter();
        pixelProjection(surface->pixelWidth(), surface->pixelHeight());
        clearTo(kRed);
        glFinish();
        std::this_thread::sleep_for(1ms); // give the display thread a chance to barge in
        PixelImage image;
        ASSERT_TRUE(surface->readPixels(image));
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                mixed += image.pixel(x, y) != opaque(kRed);
        --currentHolders;
        if (i % 10 == 9)
            surface->resize(32 + i, 24); // the main thread resizes between frames
    }
    ASSERT_TRUE(eventually([&] { return frames.load() >= 5; }));

    // Teardown order: stop with the lock held (a frame that waits gives up), then release.
    surface->lock();
    withinDeadline("stop of the drawing link", [&] { link.stop(); });
    int framesAtStop = frames.load();
    surface->unlock();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(frames.load(), framesAtStop);

    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(maxHolders.load(), 1);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_FALSE(surface->isCurrent());
    // The display thread left nothing current: this thread can draw at once.
    CurrentScope scope(*surface);
    EXPECT_TRUE(scope.ok());
}

// A drawing thread draws the tree under the view-tree lock while the main thread changes it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "ToolkitTestSupport.h"

namespace {

// Wraps a plain mutex as the frame's view-tree lock and counts how often it is taken. One test
// nests calls on a single thread; the other lets a thread draw while the main thread adds, moves
// and removes views. In both, the lock outlives its use by the frame: it is detached before the
// frame is released.
class MutexTreeLock : public CFrame::ViewTreeLock {
public:
    void lock() override
    {
        // A std::mutex may not be locked twice by one thread, so nested use has to be sorted out
        // by the frame before it gets here.
        mutex.lock();
        ++locks;
    }
    void unlock() override { mutex.unlock(); }
    std::mutex mutex;
    int locks = 0;  // counted while held
};

TEST(ViewTreeLock, IsReentrantForTheThreadHoldingIt)
{
    MutexTreeLock lock;
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
    EXPECT_FALSE(frame->holdsViewTree());
    frame->setViewTreeLock(&lock);
    {
        CViewTreeGuard guard(frame);
        EXPECT_TRUE(frame->holdsViewTree());
        frame->addView(new ProbeView(CRect(0, 0, 10, 10), "a"));  // takes it again inside
        frame->removeAll();
        EXPECT_TRUE(frame->holdsViewTree());
    }
    EXPECT_FALSE(frame->holdsViewTree());
    // The guard, addView and removeAll together reach the mutex once, since the inner calls find
    // the tree already held by this thread.
    EXPECT_EQ(lock.locks, 1);
    std::thread other([&] { EXPECT_FALSE(frame->holdsViewTree()); });
    other.join();
    frame->setViewTreeLock(nullptr);
    frame->forget();
}

TEST(ViewTreeLock, DrawingWhileTheMainThreadChangesTheTree)
{
    MutexTreeLock lock;
    CFrame* frame = new CFrame(CRect(0, 0, 400, 300), nullptr, nullptr);
    frame->setViewTreeLock(&lock);
    auto* container = new CViewContainer(CRect(10, 10, 300, 200), frame);
    frame->addView(container);
    auto* steady = new ProbeView(CRect(0, 0, 20, 20), "steady");
    container->addView(steady);

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread drawer([&] {
        CRecordingDrawContext context(CRect(0, 0, 400, 300));
        while (!stop.load()) {
            // Made anew in each round, so the lock is free between two frames and the main thread
            // gets its turn. The reads of mouse location and focus below are covered too.
            CViewTreeGuard guard(frame);
            // Without this the recorded operations would pile up over all the frames drawn.
            context.ops.clear();
            frame->draw(&context);
            CPoint mouse;
            frame->getCurrentMouseLocation(mouse);
            frame->getFocusView();
            ++frames;
        }
    });
    // Goes on past 300 rounds until 20 frames were drawn, so that both threads really overlap. The
    // check at the end of the loop stops it should the drawing thread hardly get to run.
    for (int i = 0; i < 300 || frames.load() < 20; ++i) {
        auto* view = new ProbeView(CRect(i % 50, 30, i % 50 + 10, 40), "moving");
        container->addView(view);
        view->setValue(float(i % 10) / 10);
        steady->setValue(float(i % 7) / 7);
        steady->setDirty(true);
        CPoint p(20, 20);
        frame->onMouseMoved(p, 0);
        // Makes the view the focus before it is removed below, so that removal also has to clear a
        // reference the drawing thread reads.
        frame->setFocusView(view);
        view->setViewSize(CRect(0, 50, 10, 60));
        container->setViewSize(CRect(10, 10, 300 + i % 3, 200));
        container->removeView(view);
        frame->idle();
        if (i > 100000)
            break;
    }
    stop = true;
    // The thread uses the frame and its lock, so it must have ended before either is taken away.
    drawer.join();
    EXPECT_GT(frames.load(), 0);
    frame->setViewTreeLock(nullptr);
    frame->forget();
}

} // namespace

// Pages switched and a rounded frame resized on the main thread while a drawing thread draws the
// tree under the frame's view-tree lock.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "CFrame.h"
#include "CRecordingDrawContext.h"
#include "ScriptedServices.h"
#include "nPage.h"

namespace {

// Adapts a std::mutex to the lock interface of the frame. The mutex is not recursive, so a thread
// that already holds it must not lock it again.
class MutexTreeLock : public CFrame::ViewTreeLock {
public:
    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }
    std::mutex mutex;
};

TEST(PagesAcrossThreads, SwitchingAndResizingWhileDrawing)
{
    appkit::ScriptedServices services;
    MutexTreeLock treeLock;
    auto* frame = new CFrame(CRect(0, 0, 200, 200), nullptr, nullptr);
    frame->setViewTreeLock(&treeLock);
    nPage* pages[2];
    for (int i = 0; i < 2; ++i) {
        pages[i] = new nPage(CRect(0, 0, 200, 200), frame, 1, i, nullptr, 0xff000000u + uint32_t(i));
        frame->addView(pages[i]);
    }
    auto* rounded = new roundEdgedFrame(CRect(10, 10, 60, 60), frame, 2, 0xff808080u, 0xff202020u, 3, 4);
    pages[0]->addView(rounded);

    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        CRecordingDrawContext context(CRect(0, 0, 200, 200));
        while (!stop.load()) {
            // The guard lives for one pass of the loop, so the lock is free between two draws and
            // the main thread gets its turn.
            CViewTreeGuard guard(frame);
            context.ops.clear();
            frame->drawRect(&context, CRect(0, 0, 200, 200));
        }
    });
    // This loop takes no lock itself: page switches and resizes run while the drawer may be in the
    // middle of a pass.
    for (int i = 0; i < 2000; ++i) {
        for (nPage* page : pages)
            page->setValue(float(i % 2));
        rounded->setViewSize(CRect(10, 10, 60 + i % 7, 60 + i % 5));
        CRect stored;
        rounded->getViewSize(stored);
        EXPECT_EQ(stored.right, 60 + i % 7);
    }
    stop.store(true);
    // After the join no other thread touches the tree, so the last draw needs no guard.
    drawer.join();

    CRecordingDrawContext context(CRect(0, 0, 200, 200));
    for (nPage* page : pages)
        page->setValue(0);
    frame->drawRect(&context, CRect(0, 0, 200, 200));
    // The last pass had i = 1999; 1999 % 7 and 1999 % 5 are both 4, so the frame ends at (10, 10,
    // 64, 64).
    EXPECT_EQ(rounded->getViewRect(), CRect(10, 10, 60 + 1999 % 7, 60 + 1999 % 5));
    EXPECT_FALSE(pages[0]->isHidden());
    EXPECT_TRUE(pages[1]->isHidden());
    frame->forget();
}

} // namespace

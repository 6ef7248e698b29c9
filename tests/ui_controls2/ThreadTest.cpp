// Controls drawn on a second thread (as the OpenGL road draws, holding the frame's view-tree lock)
// while events and owners change them on the test thread. Run under TSan.
#include <atomic>
#include <thread>

#include "ControlHarness.h"
#include "GLTestContext.h"
#include "LevelMeters.h"
#include "Panels.h"
#include "ScrollBox.h"

using namespace controltest;

namespace {

// Draws the frame over and over on its own thread, under the view-tree lock.
class DrawingThread {
public:
    explicit DrawingThread(ControlBench& bench) : bench(bench)
    {
        bench.frame->setViewTreeLock(&lock);
        worker = std::thread([this] {
            GLTestContext context(CRect(0, 0, 480, 370));
            while (!stop.load()) {
                CViewTreeGuard guard(this->bench.frame);
                context.ops.clear();
                this->bench.frame->drawRect(&context, this->bench.frame->getViewRect());
                frames.fetch_add(1);
            }
        });
    }
    ~DrawingThread()
    {
        stop.store(true);
        worker.join();
        bench.frame->setViewTreeLock(nullptr);
    }
    // Waits until n more frames were drawn.
    void waitFrames(int n)
    {
        const int target = frames.load() + n;
        while (frames.load() < target)
            std::this_thread::yield();
    }

private:
    ControlBench& bench;
    TestTreeLock lock;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread worker;
};

TEST(ScrollBoxThreads, WheelAndDragsWhileAnotherThreadDraws)
{
    ControlBench bench;
    auto* box = bench.attach(new nScrollBox(CRect(0, 0, 200, 100), bench.frame, 1, &bench.listener, true, true));
    for (int i = 0; i < 10; ++i)
        box->addView(new CView(CRect(0, i * 40, 400, i * 40 + 40)));
    {
        DrawingThread drawing(bench);
        drawing.waitFrames(2);
        for (int i = 0; i < 200; ++i) {
            bench.wheel(50, 50, i < 100 ? -1.f : 1.f);
            bench.down(50, 50, kLButton);  // routed to the children the other thread moves
            bench.up(50, 50, kLButton);
            if (i % 20 == 0)
                drawing.waitFrames(1);
        }
        bench.down(195, 50, kLButton);  // the vertical bar
        bench.move(195, 120, kLButton);  // past the end
        bench.up(195, 120, kLButton);
        drawing.waitFrames(3);
    }
    EXPECT_GT(box->getVerticalPosition(), 0.9f);
    EXPECT_EQ(box->getView(9)->getViewRect().bottom, 100 - 13);
}

TEST(MeterThreads, LevelsAndResizesWhileAnotherThreadDraws)
{
    ControlBench bench;
    auto* vu = bench.attach(new CVU(CRect(0, 0, 80, 238), nullptr, 1, nullptr, 0, true));
    auto* darken = bench.attach(new nDarken(CRect(0, 0, 480, 370), 2, nullptr, 100, 0, false));
    auto* band = bench.attach(new bandGroup(CRect(100, 0, 220, 237), nullptr, bench.frame, 3));
    {
        DrawingThread drawing(bench);
        for (int i = 0; i < 300; ++i) {
            vu->setLevels(2, 0.01f * float(i % 100), 0.5f, 0.9f, 1.f, 0.02f * float(i % 50), 0.4f);
            if (i % 50 == 0) {
                vu->setOptions(i % 4);
                vu->resize(CRect(0, 0, 80 + i / 50, 238));
                band->setViewSize(CRect(100, 0, 220 + i / 50, 237));
            }
            band->setValue(float(i % 2));
            darken->setValue(float(i % 2));
        }
        drawing.waitFrames(2);
    }
    EXPECT_EQ(vu->getState().width, 85);
    ASSERT_NE(vu->getOutput(), nullptr);
    EXPECT_EQ(vu->getOutput()->getWidth(), 85);
}

} // namespace

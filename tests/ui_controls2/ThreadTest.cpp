// Controls drawn on a second thread (as the OpenGL road draws, holding the frame's view-tree lock)
// while events and owners change them on the test thread. Run under TSan.
#include <atomic>
#include <thread>

#include "ControlHarness.h"
#include "LevelMeters.h"
#include "NameTexts.h"
#include "Panels.h"
#include "ScrollBox.h"
#include "StrokedButtons.h"

using namespace controltest;

namespace {

// Draws the frame over and over on its own thread, under the view-tree lock the bench installs.
class DrawingThread {
public:
    explicit DrawingThread(ControlBench& bench) : bench(bench)
    {
        // The thread starts in the constructor body, not the initialiser list, so bench, stop and
        // frames are all set before the lambda reads them through this. The captured this also
        // ties the thread to the object's address.
        worker = std::thread([this] {
            FakeGLContext context(CRect(0, 0, 480, 370), 1, 1);
            while (!stop.load()) {
                // The guard lives for one pass only, so the lock is free between frames and the
                // test thread can get in.
                CViewTreeGuard guard(this->bench.frame);
                context.ops.clear();
                this->bench.frame->drawRect(&context, this->bench.frame->getViewRect());
                frames.fetch_add(1);
            }
        });
    }
    ~DrawingThread()
    {
        // The flag is set before the join, or the loop would never end. A frame in progress is
        // finished first. The bench must outlive this object, which is why each test opens an
        // inner scope for it.
        stop.store(true);
        worker.join();
    }
    // Waits until n more frames were drawn.
    void waitFrames(int n)
    {
        // The count rises at the end of a frame, so the first frame counted may have begun before
        // the call. With 7 frames done and n = 2 the wait ends at 9, and frame 9 was begun after
        // the call.
        const int target = frames.load() + n;
        while (frames.load() < target)
            std::this_thread::yield();
    }

private:
    ControlBench& bench;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread worker;
};

TEST(ScrollBoxThreads, WheelAndDragsWhileAnotherThreadDraws)
{
    ControlBench bench;
    auto* box = bench.attach(new nScrollBox(CRect(0, 0, 200, 100), bench.frame, 1, &bench.listener, true, true));
    // Ten rows of 40 by 400 make the content larger than the 200 by 100 box in both directions.
    for (int i = 0; i < 10; ++i)
        box->addView(new CView(CRect(0, i * 40, 400, i * 40 + 40)));
    {
        DrawingThread drawing(bench);
        drawing.waitFrames(2);
        for (int i = 0; i < 200; ++i) {
            bench.wheel(50, 50, i < 100 ? -1.f : 1.f);
            bench.down(50, 50, kLButton);  // routed to the children the other thread moves
            bench.up(50, 50, kLButton);
            // Without these waits the loop could run through between two frames and test no
            // overlap at all.
            if (i % 20 == 0)
                drawing.waitFrames(1);
        }
        bench.down(195, 50, kLButton);  // the vertical bar
        bench.move(195, 120, kLButton);  // past the end
        bench.up(195, 120, kLButton);
        drawing.waitFrames(3);
    }
    // The drawing thread was joined at the end of the scope above, so these reads need no lock.
    // The last row must end inside the box, at 87.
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
            // True for i = 0, 50 up to 250, so the width grows from 80 to 85 and the options
            // alternate between 0 and 2.
            if (i % 50 == 0) {
                vu->setOptions(i % 4);
                vu->resize(CRect(0, 0, 80 + i / 50, 238));
                band->setViewSize(CRect(100, 0, 220 + i / 50, 237));
            }
            band->setValue(float(i % 2));
            darken->setValue(float(i % 2));
        }
        // Two frames guarantee one drawn wholly after the last change, before the output bitmap's
        // width is checked.
        drawing.waitFrames(2);
    }
    EXPECT_EQ(vu->getState().width, 85);
    ASSERT_NE(vu->getOutput(), nullptr);
    EXPECT_EQ(vu->getOutput()->getWidth(), 85);
}

TEST(NameTextThreads, ValuesLabelsAndDoubleClicksWhileAnotherThreadDraws)
{
    ControlBench bench;
    bench.editor.setText(3, "A rather long preset name");
    bench.editor.setText(30, "1");
    bench.editor.setText(31, "2");
    auto* name = bench.attach(new CNameTTText(CRect(10, 10, 70, 30), &bench.listener, 3, &bench.editor, fakeFont(), 1,
        0.1, 0, 0, 10, 0xff8bafc6, false, 0x2e6288, 0, true));
    auto* lines = bench.attach(new CMultiLineNameTTText(CRect(10, 40, 70, 80), &bench.listener, 3, &bench.editor,
        fakeFont(), 0, 10, 2));
    auto* kick = bench.attach(new nStrokedTTKickButton(CRect(100, 10, 160, 30), &bench.listener, 40, fakeFont(), "GO",
        12, 0xff8bafc6, 3, 0xff1f1f1f, 0xff141414, 0, 0x26282b, -1, false));
    auto* dual = bench.attach(new nDualCTTText(CRect(200, 10, 400, 30), &bench.listener, 30, 31, bench.frame,
        &bench.editor, fakeFont(), nullptr));
    {
        DrawingThread drawing(bench);
        // This makes three threads: one draws, one sets labels and the test thread changes texts.
        // The last pass, i = 199, leaves "STOP".
        std::thread labels([&] {
            for (int i = 0; i < 200; ++i)
                kick->setLabel(i % 2 ? "STOP" : "GO");  // any thread may hand over a label
        });
        for (int i = 0; i < 100; ++i) {
            bench.editor.setText(3, i % 2 ? "Short" : "A rather long preset name");
            bench.editor.setText(30, i % 2 ? "1" : "1000");
            // The value stays 0; what changes is the text behind it, so each pass has a different
            // length to fit. The last pass, i = 99, leaves "Short".
            name->setValue(0);
            lines->setValue(0);
            dual->getFirst()->setValue(0);
        }
        labels.join();
        // A double click waits for a relayout in progress and opens typed entry on a settled layout.
        drawing.waitFrames(2);
        EXPECT_EQ(bench.down(205, 20, kLButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_TRUE(dual->getFirst()->isEditing());
        const CRect settled = dual->getFirst()->getViewRect();
        // The longer text would need another layout, so an unchanged rectangle shows that the open
        // entry holds it back.
        bench.editor.setText(30, "123456");
        drawing.waitFrames(3);
        EXPECT_EQ(dual->getFirst()->getViewRect(), settled);  // no relayout under an open entry
        bench.field()->end(appkit::TextFieldEnd::Escape);
        drawing.waitFrames(2);
    }
    EXPECT_FALSE(dual->isRelayoutBusy());
    EXPECT_EQ(kick->getLabel(), "STOP");
    EXPECT_EQ(name->getFittedText(), "Short");
}

} // namespace

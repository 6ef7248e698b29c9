// The lock rule with a display link on its own thread: the tree is drawn only with the context
// current and locked on the drawing thread, while the main thread adds, resizes and removes views
// under the same lock; removing the render view (also while the main thread holds the lock) ends
// the drawing before anything goes; destroying the frame with the link running is clean.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "CGLContext.h"
#include "CViewContainer.h"
#include "GLTestScene.h"
#include "GLViewPlatform.h"
#include "OGLFrame.h"
#include "OpenGLView.h"

using namespace gltest;
using namespace std::chrono_literals;

namespace {

struct DrawLog {
    std::atomic<int> draws{0};
    std::atomic<int> violations{0}; // drawn without the context current and locked here
};

// Checks the rule each time it is drawn.
class CheckedView : public CControl {
public:
    CheckedView(const CRect& size, DrawLog& log, glp::Surface* surface)
        : CControl(size), log(log), surface(surface)
    {
    }
    void draw(CDrawContext* context) override
    {
        if (!surface->isCurrent() || !surface->contextLock().heldByCurrentThread())
            log.violations.fetch_add(1);
        context->setFillColor(CColor::fromRGBA(uint8_t(255 * getValue()), 90, 30));
        context->drawRect(size, kDrawFilled);
        log.draws.fetch_add(1);
        setDirty(false);
    }

private:
    DrawLog& log;
    glp::Surface* surface;
};

// Fails the test process instead of hanging the run when a step deadlocks.
template <class Step>
void withinDeadline(const char* what, Step step)
{
    auto done = std::async(std::launch::async, step);
    if (done.wait_for(20s) != std::future_status::ready) {
        std::fprintf(stderr, "deadlock: %s did not return\n", what);
        std::_Exit(1);
    }
    done.get();
}

template <class Predicate>
bool eventually(Predicate done, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class LockRuleTest : public testing::Test {
protected:
    void SetUp() override { previous = setGLViewPlatform(&platform); }
    void TearDown() override { setGLViewPlatform(previous); }

    // A fast link, so that drawing and tree changes meet often.
    HeadlessGLViewPlatform platform{HeadlessGLViewPlatform::Link::Thread, 1000.0};
    GLViewPlatform* previous = nullptr;
};

struct Rig {
    GLViewTreeLock treeLock;
    CFrame* frame;
    OGLRender* render;
    Rig()
    {
        frame = new CFrame(CRect(0, 0, 120, 80), nullptr, nullptr);
        frame->setViewTreeLock(&treeLock);
        render = new OGLRender(CRect(0, 0, 120, 80), nullptr, 0, frame, nullptr, 0);
        render->setViewTreeLock(&treeLock);
        frame->addView(render);
    }
    ~Rig()
    {
        if (frame)
            frame->forget();
    }
};

} // namespace

TEST_F(LockRuleTest, TheTreeChangesOnlyWhileTheDrawingThreadIsOutOfIt)
{
    Rig rig;
    ASSERT_TRUE(rig.render->isCreated());
    glp::Surface* surface = rig.render->getSurface();
    DrawLog log;
    auto* panel = new CViewContainer(CRect(0, 0, 120, 80));
    rig.frame->addView(panel);
    auto* steady = new CheckedView(CRect(0, 0, 10, 10), log, surface);
    panel->addView(steady);
    ASSERT_TRUE(eventually([&] { return log.draws.load() > 0; }));

    // Tree changes until both sides have had plenty of turns.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (int i = 0; i < 300 || (rig.render->framesDrawn() < 30 && std::chrono::steady_clock::now() < deadline); ++i) {
        auto* view = new CheckedView(CRect(10 + i % 50, 10, 30 + i % 50, 30), log, surface);
        panel->addView(view);
        view->setValue(float(i % 10) / 10.0f); // atomic; the tree sees it at the next frame
        view->setViewSize(CRect(5, 20 + i % 30, 40, 50 + i % 30));
        {
            CViewTreeGuard guard(rig.frame); // a larger change as one step
            panel->setViewSize(CRect(0, 0, 120 - i % 7, 80));
            auto* other = new CheckedView(CRect(60, 40, 70, 50), log, surface);
            panel->addView(other);
            panel->removeView(other);
        }
        if (i % 3 == 0)
            panel->removeView(view);
        steady->setValue(float(i % 2));
        std::this_thread::sleep_for(100us);
    }
    EXPECT_GE(rig.render->framesDrawn(), 30u);
    EXPECT_EQ(log.violations.load(), 0);
    EXPECT_FALSE(surface->contextLock().heldByCurrentThread());
}

TEST_F(LockRuleTest, RemovingTheRenderViewEndsDrawingBeforeItGoes)
{
    for (bool holdingTheLock : {false, true}) {
        SCOPED_TRACE(holdingTheLock ? "while the main thread holds the tree lock" : "plain removal");
        Rig rig;
        ASSERT_TRUE(rig.render->isCreated());
        DrawLog log;
        auto* view = new CheckedView(CRect(0, 0, 40, 40), log, rig.render->getSurface());
        rig.frame->addView(view);
        // Keep the tree dirty so that every tick draws.
        std::atomic<bool> churn{true};
        std::thread toggler([&] {
            for (int i = 0; churn.load(); ++i) {
                view->setValue(float(i % 2));
                std::this_thread::sleep_for(200us);
            }
        });
        ASSERT_TRUE(eventually([&] { return log.draws.load() > 5; }));
        withinDeadline("removing the render view", [&] {
            if (holdingTheLock) {
                CViewTreeGuard guard(rig.frame);
                rig.frame->removeView(rig.render);
            } else {
                rig.frame->removeView(rig.render);
            }
        });
        const int drawn = log.draws.load();
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(log.draws.load(), drawn);
        EXPECT_EQ(log.violations.load(), 0);
        churn.store(false);
        toggler.join();
    }
}

TEST_F(LockRuleTest, DestroyingTheFrameWhileItIsDrawnIsClean)
{
    installPixelFontResource(9);
    for (int round = 0; round < 3; ++round) {
        Rig rig;
        ASSERT_TRUE(rig.render->isCreated());
        buildTestScene(*rig.frame, nullptr);
        ASSERT_TRUE(eventually([&] { return rig.render->framesDrawn() > 0; }));
        rig.render->setNeedsDisplay();
        withinDeadline("destroying the frame", [&] {
            rig.frame->forget();
            rig.frame = nullptr;
        });
    }
    resetResources();
}

TEST_F(LockRuleTest, TwoEditorsDrawOneSharedBitmapEachOnItsOwnThread)
{
    CDIB* shared = new CDIB(8, 8, true);
    shared->fill(0xFF3060C0u);
    class SharedBitmapView : public CControl {
    public:
        SharedBitmapView(const CRect& size, CDIB* bitmap) : CControl(size), bitmap(bitmap) {}
        void draw(CDrawContext* context) override
        {
            bitmap->draw(context, CRect(size.left, size.top, size.left + 8, size.top + 8));
            setDirty(false);
        }
        CDIB* bitmap;
    };
    {
        Rig first, second;
        ASSERT_TRUE(first.render->isCreated() && second.render->isCreated());
        auto* a = new SharedBitmapView(CRect(0, 0, 20, 20), shared);
        auto* b = new SharedBitmapView(CRect(0, 0, 20, 20), shared);
        first.frame->addView(a);
        second.frame->addView(b);
        // Both keep drawing (their views keep changing) until each has drawn a few frames.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (int i = 0; first.render->framesDrawn() < 10 || second.render->framesDrawn() < 10; ++i) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            a->setValue(float(i % 2));
            b->setValue(float(i % 2));
            std::this_thread::sleep_for(200us);
        }
    }
    shared->forget();
}

TEST_F(LockRuleTest, TheRootFrameIsZoomedResizedAndClickedWhileItIsDrawn)
{
    installPixelFontResource(9);
    auto* frame = new OGLFrame(CRect(0, 0, 480, 370), nullptr, nullptr, nullptr, false, 0);
    ASSERT_TRUE(frame->hasRenderView());
    buildTestScene(*frame, nullptr);
    OGLRender* render = frame->getRenderView();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (int i = 0; i < 60 || render->framesDrawn() < 20; ++i) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        frame->setZoom(i % 2 ? 1.0f : 1.5f);
        frame->setScale(i % 3 ? 1.0f : 0.75f);
        if (i % 10 == 0)
            frame->setSize(480, 370);
        render->setContentScale(i % 4 ? 1.0f : 2.0f); // as the host's content scale would
        CPoint where(100, 100);
        frame->onMouseMoved(where, 0);
        CPoint down(50, 320);
        frame->onMouseDown(down, kLButton);
        CPoint up(50, 320);
        frame->onMouseUp(up, 0);
        std::this_thread::sleep_for(500us);
    }
    withinDeadline("destroying the frame", [&] { frame->forget(); });
    resetResources();
}

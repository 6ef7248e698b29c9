// The full-screen window on a private Xvfb: it covers the screen in front of everything with the
// keyboard, keys other than Escape reach the editor window that had the editor, Escape closes it
// and Escape's release goes nowhere.
#include "WindowFixture.h"

#include "FullScreenWindow.h"
#include "FullScreenWindows.h"
#include "XErrorTrap.h"

namespace {

using namespace x11test;

struct Handler : OGLFullScreenHandler {
    bool refuseFullScreenClose() override { return refuse; }
    void fullScreenClosed() override { ++closed; }
    bool refuse = false;
    int closed = 0;
};

class FullScreenTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        editor = makeEditor(300, 200);
        ASSERT_TRUE(editor);
        embed();
        previous = appkit::setFullScreenService(&x11p::fullScreenWindows());
    }
    void TearDown() override
    {
        appkit::setFullScreenService(previous);
        WindowFixture::TearDown();
    }
    // The editor's run-loop side and the full-screen windows' until done().
    bool run(const std::function<bool()>& done, int timeoutMs = 3000)
    {
        return pump(
            [&] {
                x11p::fullScreenWindows().dispatchPending();
                return done && done();
            },
            timeoutMs);
    }
    int escapesSeen() const
    {
        int n = 0;
        for (const VstKeyCode& k : sink.keys)
            n += k.virt == VKEY_ESCAPE;
        return n;
    }

    appkit::FullScreenService* previous = nullptr;
    Handler handler;
};

TEST_F(FullScreenTest, CoversTheScreenForwardsKeysAndClosesWithEscape)
{
    auto* fullScreen = new FullScreenWindow(&handler, -1, editor->systemWindow());
    ASSERT_NE(fullScreen->contentView, nullptr);
    EXPECT_EQ(fullScreen->screenIndex, 0);
    EXPECT_EQ(fullScreen->screenRect, CRect(0, 0, 1024, 768));
    EXPECT_EQ(FullScreenWindow::screenCount(), 1);
    const Window window = Window(reinterpret_cast<uintptr_t>(fullScreen->contentView));

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(host, window, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 1024);
    EXPECT_EQ(attributes.height, 768);
    EXPECT_TRUE(attributes.override_redirect); // no window manager on this server
    // On top of the host's window, with the keyboard.
    Window root = 0, parentOfTop = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(host, DefaultRootWindow(host), &root, &parentOfTop, &children, &count));
    ASSERT_GT(count, 0u);
    EXPECT_EQ(children[count - 1], window);
    XFree(children);
    EXPECT_TRUE(run([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(host, &focus, &revert);
        return focus == window;
    }));

    // Another key goes on to the editor window, press and release.
    tap(XK_a);
    EXPECT_TRUE(run([&] { return sink.has("key 97 0 0") && sink.keyUps == 1; }));

    // Escape refused: the window stays and the release goes nowhere.
    handler.refuse = true;
    key(XK_Escape, true);
    key(XK_Escape, false);
    tap(XK_b); // a marker after both
    EXPECT_TRUE(run([&] { return sink.has("key 98 0 0") && sink.keyUps >= 2; }));
    settle(50);
    EXPECT_EQ(escapesSeen(), 0);
    EXPECT_EQ(sink.keyUps, 2); // a and b only
    EXPECT_EQ(handler.closed, 0);
    ASSERT_TRUE(XGetWindowAttributes(host, window, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);

    // Escape accepted: the handler is told and the window is gone.
    handler.refuse = false;
    key(XK_Escape, true);
    EXPECT_TRUE(run([&] { return handler.closed == 1; }));
    key(XK_Escape, false);
    x11p::XErrorTrap trap(host);
    XGetWindowAttributes(host, window, &attributes);
    EXPECT_FALSE(trap.ok());
    EXPECT_TRUE(x11p::fullScreenWindows().fds().empty());
    settle(100);
    EXPECT_EQ(escapesSeen(), 0);
    EXPECT_EQ(sink.keyUps, 2);
}

TEST_F(FullScreenTest, ClosedFromTheProgramAndAnIndexBeyondTheScreens)
{
    auto* fullScreen = new FullScreenWindow(&handler, 3, editor->systemWindow());
    ASSERT_NE(fullScreen->contentView, nullptr);
    EXPECT_EQ(fullScreen->screenIndex, 0);
    const Window window = Window(reinterpret_cast<uintptr_t>(fullScreen->contentView));
    fullScreen->show();
    EXPECT_EQ(x11p::fullScreenWindows().fds().size(), 1u);
    EXPECT_TRUE(fullScreen->close());
    EXPECT_EQ(handler.closed, 1);
    x11p::XErrorTrap trap(host);
    XWindowAttributes attributes{};
    XGetWindowAttributes(host, window, &attributes);
    EXPECT_FALSE(trap.ok());
}

} // namespace

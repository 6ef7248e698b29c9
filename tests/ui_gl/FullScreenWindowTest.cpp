// The full-screen window on scripted screens and windows: which screen it opens on, the record it
// keeps, closing refused and accepted (also by Escape), and a machine with no screen.
#include <gtest/gtest.h>

#include "FullScreenWindow.h"
#include "ScriptedFullScreen.h"
#include "ScriptedServices.h"

namespace {

// Stands in for the owner of the window. openWhenTold samples the number of open windows inside
// the callback, so a test can tell whether the handler heard of the close before the window went
// (1) or after it (0); -1 means it was never told.
struct Handler : OGLFullScreenHandler {
    explicit Handler(appkit::ScriptedFullScreen& windows) : windows(windows) {}
    bool refuseFullScreenClose() override { return refuse; }
    void fullScreenClosed() override
    {
        ++closed;
        openWhenTold = windows.openCount();
    }
    appkit::ScriptedFullScreen& windows;
    bool refuse = false;
    int closed = 0;
    int openWhenTold = -1;
};

// An arbitrary non-null address that is only compared, to show that the host view reaches the
// platform's request unchanged. It points at nothing and must not be dereferenced.
void* const kHostView = reinterpret_cast<void*>(0x5678);

class FullScreenWindowTest : public testing::Test {
protected:
    FullScreenWindowTest()
    {
        // The second screen is 1280 x 1024 and starts above the main one, at y = -200, so code
        // that takes desktop coordinates to be positive, or every screen to start at the origin,
        // fails here.
        services.screens.list = {{{0, 0, 1920, 1080}, 1.0}, {{1920, -200, 3200, 824}, 2.0}};
    }
    appkit::ScriptedServices services;
    appkit::ScriptedFullScreen windows;
    // Has to stay below windows: members are built in order of declaration, and the handler keeps
    // a reference to it.
    Handler handler{windows};
};

TEST_F(FullScreenWindowTest, OpensOnTheChosenScreen)
{
    struct Case {
        // -1 asks for the screen under the mouse; other values outside the list fall back to
        // screen 0 without looking at the mouse.
        int index;
        double mouseX, mouseY;
        int screen;
    } cases[] = {
        {-1, 2000, 100, 1},   // the screen under the mouse
        {-1, 1920, -200, 1},  // its top-left corner belongs to it
        {-1, 500, 1079, 0},
        {-1, 3200, 100, 0},   // right of every screen: the main one
        {-1, -10, 1200, 0},
        {0, 2000, 100, 0},    // an index in range, wherever the mouse is
        {1, 10, 10, 1},
        {2, 2000, 100, 0},    // out of range: the main screen
        {-2, 2000, 100, 0},
        {1000, 10, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " mouse " << c.mouseX << "," << c.mouseY);
        services.cursor.x = c.mouseX;
        services.cursor.y = c.mouseY;
        // There is no delete to match this: an accepted close() destroys the record, so w must not
        // be used after it.
        auto* w = new FullScreenWindow(&handler, c.index, kHostView);
        const appkit::Rect& screen = services.screens.list[size_t(c.screen)].rect;
        EXPECT_EQ(w->screenIndex, c.screen);
        // The record keeps the screen's size moved to the origin, (0, 0, 1280, 1024) for the
        // second screen, while the request to the platform below keeps the desktop position.
        EXPECT_EQ(w->screenRect, CRect(0, 0, screen.width(), screen.height()));
        EXPECT_EQ(w->handler, &handler);
        ASSERT_NE(w->contentView, nullptr);
        EXPECT_EQ(w->contentView, w->window->contentView());
        const appkit::FullScreenRequest& request = windows.requests.back();
        EXPECT_EQ(request.screen, c.screen);
        EXPECT_EQ(request.rect, screen);
        EXPECT_EQ(request.hostView, kHostView);
        EXPECT_EQ(windows.openCount(), 1);
        EXPECT_TRUE(w->close());
        EXPECT_EQ(windows.openCount(), 0);
    }
    // One notice for each accepted close, so no round told the handler twice or not at all.
    EXPECT_EQ(handler.closed, int(std::size(cases)));
}

TEST_F(FullScreenWindowTest, OpenFullScreenWindowAnswersTheContentViewAndTheScreen)
{
    auto* w = new FullScreenWindow(&handler, 0, kHostView);
    // Filled with values no answer can have, so the checks show that both outputs are really
    // written.
    CRect rect(1, 2, 3, 4);
    int chosen = 7;
    // Index 5 is out of range with two screens, hence screen 0. The calls below also fix the
    // order: the new window opens before the old one closes.
    void* second = openFullScreenWindow(w, 5, rect, nullptr, chosen); // replaces the record's window
    EXPECT_EQ(second, w->window->contentView());
    EXPECT_EQ(rect, CRect(0, 0, 1920, 1080));
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"open 1", "open 2", "close 1"}));
    EXPECT_EQ(windows.requests.back().hostView, nullptr);
    // No record to own the window: none is opened.
    EXPECT_EQ(openFullScreenWindow(nullptr, 0, rect, kHostView, chosen), nullptr);
    // The failing call resets the outputs instead of leaving the 1920 x 1080 and 0 of the call
    // before.
    EXPECT_EQ(rect, CRect());
    EXPECT_EQ(chosen, -1);
    EXPECT_EQ(windows.requests.size(), 2u);
    EXPECT_TRUE(w->close());
}

TEST_F(FullScreenWindowTest, ShowAndScreenCount)
{
    auto* w = new FullScreenWindow(&handler, 1, kHostView);
    w->show();
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"open 1", "show 1"}));
    EXPECT_EQ(FullScreenWindow::screenCount(), 2);
    // The count follows the list as it is now, even while a window is open on the screen that has
    // just gone.
    services.screens.list.pop_back();
    EXPECT_EQ(FullScreenWindow::screenCount(), 1);
    EXPECT_TRUE(w->close());
}

TEST_F(FullScreenWindowTest, ClosingRefusedChangesNothingAcceptedTellsTheHandlerFirst)
{
    auto* w = new FullScreenWindow(&handler, 0, kHostView);
    handler.refuse = true;
    EXPECT_FALSE(w->close());
    EXPECT_EQ(handler.closed, 0);
    EXPECT_EQ(windows.openCount(), 1);
    EXPECT_NE(w->contentView, nullptr);
    handler.refuse = false;
    EXPECT_TRUE(w->close()); // w is gone
    EXPECT_EQ(handler.closed, 1);
    // The window was still open while the handler was being told.
    EXPECT_EQ(handler.openWhenTold, 1);
    EXPECT_EQ(windows.openCount(), 0);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"open 1", "close 1"}));
}

TEST_F(FullScreenWindowTest, EscapeClosesUnlessTheHandlerRefuses)
{
    // The pointer is not kept because the accepted Escape below destroys the record.
    new FullScreenWindow(&handler, 0, kHostView);
    handler.refuse = true;
    // True says only that an open window got the key, not that it closed; the last check gets
    // false because no window is left.
    ASSERT_TRUE(windows.pressEscape());
    EXPECT_EQ(windows.openCount(), 1);
    EXPECT_EQ(handler.closed, 0);
    handler.refuse = false;
    ASSERT_TRUE(windows.pressEscape()); // the record deletes itself from the window's callback
    EXPECT_EQ(windows.openCount(), 0);
    EXPECT_EQ(handler.closed, 1);
    EXPECT_FALSE(windows.pressEscape());
}

TEST_F(FullScreenWindowTest, NoScreenOrNoWindowLeavesTheRecordEmpty)
{
    for (bool noScreen : {true, false}) {
        SCOPED_TRACE(noScreen ? "no screen" : "the platform makes no window");
        // Requests add up over both rounds, so each is measured from its own start: without a
        // screen the platform is not even asked, with a refusing platform it is asked once.
        const size_t requestsBefore = windows.requests.size();
        if (noScreen)
            services.screens.list.clear();
        windows.refuseOpen = !noScreen;
        auto* w = new FullScreenWindow(&handler, -1, kHostView);
        EXPECT_EQ(w->contentView, nullptr);
        EXPECT_EQ(w->screenRect, CRect());
        EXPECT_EQ(w->screenIndex, -1);
        EXPECT_EQ(windows.requests.size(), requestsBefore + (noScreen ? 0 : 1));
        EXPECT_EQ(FullScreenWindow::screenCount(), noScreen ? 0 : 2);
        w->show(); // nothing to show
        // Neither the refused open nor show() leaves an entry, so the log stays empty through both
        // rounds.
        EXPECT_TRUE(windows.calls.empty());
        EXPECT_TRUE(w->close());
        // The first round emptied the list; the second needs both screens back to get as far as
        // the refusal.
        services.screens.list = {{{0, 0, 1920, 1080}, 1.0}, {{1920, -200, 3200, 824}, 2.0}};
    }
    // Closing an empty record still tells the handler, once in each round.
    EXPECT_EQ(handler.closed, 2);
}

TEST(FullScreenWindowDefault, WithoutAnInstalledServiceNoWindowOpens)
{
    // No ScriptedFullScreen is created here, so although there is a screen, nothing can make a
    // window for it.
    appkit::ScriptedServices services;
    services.screens.list = {{{0, 0, 800, 600}, 1.0}};
    auto* w = new FullScreenWindow(nullptr, 0, nullptr);
    EXPECT_EQ(w->contentView, nullptr);
    EXPECT_TRUE(w->close()); // no handler: nobody refuses
}

} // namespace

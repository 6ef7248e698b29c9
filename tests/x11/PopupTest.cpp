// Menus and alerts drawn by the layer, driven by XTest from the moment they show.
#include "WindowFixture.h"

#include "DesktopServices.h"
#include "MenuModel.h"
#include "TrueTypeFont.h"

#include <cmath>
#include <memory>

namespace {

using namespace x11test;

// Drives real popup menus and drawn alerts on the test's X server with injected keys and clicks.
// Since popup() and showDrawnAlert() return only once the popup is answered, a test first queues
// its input with whenShown(); the popup observer then runs one step each time a menu level or
// alert appears. The observer also records every popup's window and rectangle in shown, which the
// tests use to aim clicks and to check placement. Expected row positions come from the same layout
// function, font and scale as the menu itself.
appkit::MenuItem entry(const std::string& title, bool checked = false)
{
    appkit::MenuItem item;
    item.title = title;
    item.checked = checked;
    return item;
}

appkit::MenuItem submenu(const std::string& title, std::vector<appkit::MenuItem> items)
{
    appkit::MenuItem item = entry(title);
    item.hasSubmenu = true;
    item.submenu = std::move(items);
    return item;
}

// The static pointer keeps the font alive for the whole run, because the tests hand out just a raw
// pointer to it. It may be null, and then menus and layouts both work without a font.
const TrueTypeFont* testFont()
{
    static std::unique_ptr<TrueTypeFont> font =
        TrueTypeFont::fromFile("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf");
    return font.get();
}

// One popup as the observer reported it, with x and y in screen pixels. A submenu gets an entry of
// its own.
struct Shown {
    x11p::PopupKind kind;
    Window window;
    int x, y, width, height;
};

class PopupTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // A skip in the base SetUp() only returns from that function, so without this check the
        // code below would go on without a usable display.
        if (IsSkipped())
            return;
        x11p::setInterfaceFont(testFont()); // text or none: the menus work either way
        editor = makeEditor(400, 300);
        ASSERT_TRUE(editor);
        embed();
        settle();
    }
    void TearDown() override
    {
        // The observer's closure holds this fixture's address, so it has to go before the fixture
        // does.
        x11p::setPopupObserver(nullptr);
        x11p::setInterfaceFont(nullptr);
        WindowFixture::TearDown();
    }

    // Runs steps one after the other, each when the previous popup has shown.
    void whenShown(std::vector<std::function<void(const Shown&)>> steps)
    {
        // std::function needs a copyable closure; the shared pointer lets its copies use up one
        // common queue.
        auto queue = std::make_shared<std::vector<std::function<void(const Shown&)>>>(std::move(steps));
        x11p::setPopupObserver([this, queue](x11p::PopupKind kind, unsigned long w, int x, int y, int width, int height) {
            shown.push_back({kind, Window(w), x, y, width, height});
            // A popup without a step left is still recorded. If nothing else answers it, popup()
            // keeps waiting, so each popup needs a step that ends it or leads to the next.
            if (!queue->empty()) {
                auto step = queue->front();
                // The step is a copy and leaves the queue before it runs, so a popup that shows
                // during the step gets the following one.
                queue->erase(queue->begin());
                step(shown.back());
            }
        });
    }

    // The centre of an entry of a shown menu level, on the screen.
    void rowCentre(const Shown& s, const std::vector<appkit::MenuItem>& items, int row, int& x, int& y)
    {
        // Font and scale must match those the menu was drawn with, or the computed rows drift from
        // the visible ones. The zoom test computes its own layout for that reason.
        x11p::MenuLayout layout = x11p::layoutMenu(items, x11p::interfaceFont(), x11p::menuMetrics(x11p::interfaceScale()));
        x = s.x + layout.width / 2;
        y = s.y + layout.rowTop[size_t(row)] + layout.rowHeight[size_t(row)] / 2;
    }
    void clickRoot(int x, int y)
    {
        // Screen -1 means the one the pointer is on; the coordinates are relative to the root
        // window, so clicks can land outside the editor.
        XTestFakeMotionEvent(host, -1, x, y, CurrentTime);
        button(1, true);
        button(1, false);
    }

    // Opens a menu at a place relative to the editor's corner and blocks until it is answered. The
    // steps may therefore capture the test's locals by reference.
    appkit::PopupMenuResult popup(const std::vector<appkit::MenuItem>& items, int current = -1, double x = 20,
                                  double y = 30)
    {
        appkit::PopupMenuRequest request;
        request.items = items;
        request.currentIndex = current;
        request.parentWindow = editor->systemWindow();
        request.x = x;
        request.y = y;
        return appkit::popupMenuService().popup(request);
    }

    // Grows over a whole test: after a second popup, back() is the newest and [0] still the first.
    std::vector<Shown> shown;
};

TEST_F(PopupTest, KeyboardChoosesThroughASubmenu)
{
    std::vector<appkit::MenuItem> items = {entry("Off"), submenu("Mode", {entry("Sine"), entry("Saw", true)}),
                                           entry("On")};
    // Down twice reaches "Mode" at index 1 and Right opens it with "Sine" highlighted. The second
    // step, run when that level shows, moves to "Saw" and chooses it, which gives the path {1, 1}.
    whenShown({[&](const Shown&) {
                   tap(XK_Down);
                   tap(XK_Down);
                   tap(XK_Right);
               },
               [&](const Shown&) {
                   tap(XK_Down);
                   tap(XK_Return);
               }});
    appkit::PopupMenuResult result = popup(items);
    ASSERT_TRUE(result.chosen);
    EXPECT_EQ(result.path, (std::vector<int>{1, 1}));
    ASSERT_EQ(shown.size(), 2u);
    // The submenu overlaps its parent by two pixels.
    EXPECT_EQ(shown[1].x, shown[0].x + shown[0].width - 2); // the submenu opens at the right
    // The menus are gone, the grab with them: the editor gets clicks again.
    sink.events.clear();
    click(50, 50);
    EXPECT_TRUE(pump([&] { return sink.count("down") == 1; }));
}

TEST_F(PopupTest, MouseClicksChooseAndAClickOutsideCancels)
{
    std::vector<appkit::MenuItem> items = {entry("12-TET"), entry("Pythagorean"), entry("Just")};
    whenShown({[&](const Shown& s) {
        int x = 0, y = 0;
        rowCentre(s, items, 2, x, y);
        clickRoot(x, y);
    }});
    appkit::PopupMenuResult result = popup(items);
    ASSERT_TRUE(result.chosen);
    EXPECT_EQ(result.path, (std::vector<int>{2}));

    // Each whenShown() replaces the previous observer and its queue. This click lands 40 pixels
    // beyond the menu's bottom-right corner.
    whenShown({[&](const Shown& s) { clickRoot(s.x + s.width + 40, s.y + s.height + 40); }});
    EXPECT_FALSE(popup(items).chosen);

    whenShown({[&](const Shown&) { tap(XK_Escape); }});
    EXPECT_FALSE(popup(items).chosen);
}

TEST_F(PopupTest, APressDraggedOntoAnEntryChoosesItOnRelease)
{
    std::vector<appkit::MenuItem> items = {entry("Off"), entry("Sine"), entry("Saw")};
    // The press that opens the menu (on the editor) is still held when it shows.
    moveTo(20, 20);
    button(1, true);
    settle(50);
    // The pointer moves to row 1 with the button still down, so the release alone has to choose
    // it.
    whenShown({[&](const Shown& s) {
        int x = 0, y = 0;
        rowCentre(s, items, 1, x, y);
        XTestFakeMotionEvent(host, -1, x, y, CurrentTime);
        button(1, false);
    }});
    appkit::PopupMenuResult result = popup(items, -1, 20, 24);
    ASSERT_TRUE(result.chosen);
    EXPECT_EQ(result.path, (std::vector<int>{1}));
}

TEST_F(PopupTest, TheReleaseOfTheOpeningPressAloneChoosesNothing)
{
    std::vector<appkit::MenuItem> items = {entry("Off"), entry("On")};
    int ox = 0, oy = 0;
    editor->screenPosition(ox, oy);
    x11p::MenuLayout layout = x11p::layoutMenu(items, x11p::interfaceFont(), x11p::menuMetrics(1.0f));
    // Pressed where the menu's first entry will be; released without moving.
    moveTo(30, 40 + layout.rowTop[0] + 5);
    button(1, true);
    settle(50);
    whenShown({[&](const Shown&) {
        button(1, false);
        // Gives a wrong choice time to take effect before Escape, which is needed to end a menu
        // that rightly ignored the release.
        settle(100);
        tap(XK_Escape);
    }});
    EXPECT_FALSE(popup(items, -1, 30, 40).chosen);
}

TEST_F(PopupTest, OpensAtTheRequestWithTheCurrentEntryThere)
{
    std::vector<appkit::MenuItem> items = {entry("A"), entry("B"), entry("C")};
    int ox = 0, oy = 0;
    editor->screenPosition(ox, oy);
    whenShown({[&](const Shown&) { tap(XK_Return); }});
    appkit::PopupMenuResult result = popup(items, 1, 30, 40);
    ASSERT_TRUE(result.chosen);
    EXPECT_EQ(result.path, (std::vector<int>{1})); // the current entry starts highlighted
    x11p::MenuLayout layout = x11p::layoutMenu(items, x11p::interfaceFont(), x11p::menuMetrics(1.0f));
    EXPECT_EQ(shown[0].x, ox + 30);
    // With a current entry the menu moves up by that row's offset, so the row's top, not the
    // menu's, sits at the requested y.
    EXPECT_EQ(shown[0].y, oy + 40 - layout.rowTop[1]);

    // Points become pixels at the window's point scale.
    editor->setPointScale(2.0);
    whenShown({[&](const Shown&) { tap(XK_Escape); }});
    // No current entry, hence no upward shift: at point scale 2 the request (30, 40) becomes (60,
    // 80) from the editor's corner.
    popup(items, -1, 30, 40);
    EXPECT_EQ(shown.back().x, ox + 60);
    EXPECT_EQ(shown.back().y, oy + 80);
    editor->setPointScale(1.0);
}

TEST_F(PopupTest, AZoomedWindowsMenusAndAlertsAreDrawnAtItsZoom)
{
    std::vector<appkit::MenuItem> items = {entry("Learn MIDI CC..."), entry("B")};
    int ox = 0, oy = 0;
    editor->screenPosition(ox, oy);
    const x11p::MenuLayout plain = x11p::layoutMenu(items, x11p::interfaceFont(), x11p::menuMetrics(1.0f));
    const x11p::MenuLayout zoomed = x11p::layoutMenu(items, x11p::interfaceFont(), x11p::menuMetrics(2.0f));
    // If both scales gave the same size, the checks below could not tell them apart.
    ASSERT_GT(zoomed.height, plain.height);
    EXPECT_EQ(editor->popupScale(), 1.0);
    // Zero, negative and NaN scales all read back as 1.0.
    for (double bad : {0.0, -2.0, std::nan("")}) {
        editor->setPopupScale(bad);
        EXPECT_EQ(editor->popupScale(), 1.0);
    }

    // The place stays the request's (already in window pixels); the size follows the zoom, and
    // so do the rows the mouse picks: the second row of the zoomed menu is chosen.
    editor->setPopupScale(2.0);
    whenShown({[&](const Shown& s) {
        clickRoot(s.x + zoomed.width / 2, s.y + zoomed.rowTop[1] + zoomed.rowHeight[1] / 2);
    }});
    appkit::PopupMenuResult result = popup(items, -1, 30, 40);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].x, ox + 30);
    EXPECT_EQ(shown[0].y, oy + 40);
    EXPECT_EQ(shown[0].width, zoomed.width);
    EXPECT_EQ(shown[0].height, zoomed.height);
    ASSERT_TRUE(result.chosen);
    EXPECT_EQ(result.path, (std::vector<int>{1}));

    // An alert of the zoomed window doubles too: its OK button is 84 x 26 points from the
    // bottom-right corner at 16 points' distance.
    whenShown({[&](const Shown& s) {
        // The doubled margin is 32 pixels and the doubled button 168 x 52. The click is 112 pixels
        // from the right edge and 58 from the bottom, inside the button's spans of 32 to 200 and
        // 32 to 84.
        EXPECT_EQ(s.width, 760);
        clickRoot(s.x + s.width - 32 - 80, s.y + s.height - 32 - 26);
    }});
    EXPECT_TRUE(x11p::showDrawnAlert(editor->systemWindow(), "Quintara", "Replace?", true));
    editor->setPopupScale(1.0);
}

TEST_F(PopupTest, AMenuMayExtendPastTheEditorButStaysOnTheScreen)
{
    std::vector<appkit::MenuItem> items;
    // Twelve rows are far taller than the ten pixels left between y 290 and the editor's bottom
    // edge at 300.
    for (int i = 0; i < 12; ++i)
        items.push_back(entry("Entry " + std::to_string(i)));
    int ox = 0, oy = 0;
    editor->screenPosition(ox, oy);
    whenShown({[&](const Shown&) { tap(XK_Escape); }});
    popup(items, -1, 380, 290); // near the editor's bottom-right corner
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GT(shown[0].y + shown[0].height, oy + 300); // below the editor
    EXPECT_LE(shown[0].y + shown[0].height, 768);
    whenShown({[&](const Shown&) { tap(XK_Escape); }});
    popup(items, -1, 2000, 2000);
    // A request beyond the 1024 x 768 screen is pulled back until the menu's right and bottom
    // edges touch the screen's.
    EXPECT_EQ(shown.back().x + shown.back().width, 1024);
    EXPECT_EQ(shown.back().y + shown.back().height, 768);
}

TEST_F(PopupTest, TheHighlightIsPainted)
{
    std::vector<appkit::MenuItem> items = {entry("A"), entry("B")};
    unsigned long lit = 0, plain = 0;
    whenShown({[&](const Shown& s) {
        x11p::MenuLayout layout = x11p::layoutMenu(items, x11p::interfaceFont(), x11p::menuMetrics(1.0f));
        // Pixels are read inside the step because the menu's window is gone once popup() returns.
        // Four pixels from the right edge, the samples avoid the one-letter titles.
        lit = pixelAt(s.window, layout.width - 4, layout.rowTop[0] + 3);
        plain = pixelAt(s.window, layout.width - 4, layout.rowTop[1] + 3);
        tap(XK_Escape);
    }});
    // Current index 0 highlights the first row without any key or pointer movement.
    popup(items, 0);
    EXPECT_EQ(lit, 0x3569B5ul);
    EXPECT_EQ(plain, 0xF2F2F2ul);
}

TEST_F(PopupTest, TheEditorStaysAliveWhileAMenuIsOpen)
{
    std::vector<appkit::MenuItem> items = {entry("A")};
    whenShown({[&](const Shown&) {
        XResizeWindow(host, editor->window(), 350, 250);
        // Xlib buffers requests; flushing sends the resize to the server ahead of the click that
        // ends the menu.
        XFlush(host);
        click(10, 10); // goes to the menu's grab: outside it, so it cancels
    }});
    sink.events.clear();
    popup(items, -1, 200, 200);
    // The size event must have reached the editor while popup() was still waiting, as nothing
    // pumps events after it returns.
    EXPECT_TRUE(sink.has("size 350 250"));
    EXPECT_EQ(sink.count("down"), 0);
}

TEST_F(PopupTest, DrawnAlertsAnswerByKeyAndButton)
{
    whenShown({[&](const Shown& s) {
        EXPECT_EQ(s.kind, x11p::PopupKind::Alert);
        tap(XK_Return);
    }});
    EXPECT_TRUE(x11p::showDrawnAlert(editor->systemWindow(), "Quintara", "Replace the current tuning?", true));
    whenShown({[&](const Shown&) { tap(XK_Escape); }});
    // Without a parent window the alert must still show and take keys.
    EXPECT_FALSE(x11p::showDrawnAlert(nullptr, "Quintara", "Replace?", true));
    whenShown({[&](const Shown&) {
        tap(XK_Tab); // to Cancel
        tap(XK_Return);
    }});
    EXPECT_FALSE(x11p::showDrawnAlert(nullptr, "Quintara", "Replace?", true));
    // The Cancel button lies left of OK at the bottom right.
    whenShown({[&](const Shown& s) {
        // At scale 1, from the right: margin 16, OK 84, gap 8, then 40 into Cancel, 148 pixels in
        // all. Vertically, margin 16 plus 13, half the button's height.
        clickRoot(s.x + s.width - 16 - 84 - 8 - 40, s.y + s.height - 16 - 13);
    }});
    EXPECT_FALSE(x11p::showDrawnAlert(nullptr, "Quintara", "Replace?", true));
    whenShown({[&](const Shown& s) { clickRoot(s.x + s.width - 16 - 40, s.y + s.height - 16 - 13); }});
    EXPECT_TRUE(x11p::showDrawnAlert(nullptr, "Quintara", "A long message that wraps over several lines of the "
                                                          "alert because it is far wider than the alert is.", true));
    ASSERT_FALSE(shown.empty());
    // The wrapped lines must make the alert taller.
    EXPECT_GT(shown.back().height, 120);
    // The keyboard is back with the editor, which had it before.
    Window focus = 0;
    int revert = 0;
    // Asks the server itself which window has the keyboard, after the last alert has closed.
    XGetInputFocus(host, &focus, &revert);
    EXPECT_EQ(focus, editor->window());
}

} // namespace

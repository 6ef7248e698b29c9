// The screen helpers and the backing scale the platforms read: the screen of the view's window,
// the mouse on it, and no screen at all.
#include <gtest/gtest.h>

#include "CFrame.h"
#include "GLViewPlatform.h"
#include "ScreenHelpers.h"
#include "ScriptedServices.h"

TEST(ScreenHelpers, AnswerForTheScreenThatShowsTheViewsWindow)
{
    appkit::ScriptedServices services;
    services.screens.list = {{{0, 0, 1920, 1080}, 1.0}, {{1920, -200, 3200, 824}, 2.0}};
    services.screens.windowScreen = 1;
    services.cursor.x = 2000;
    services.cursor.y = 100;
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), reinterpret_cast<void*>(0x1234), nullptr);
    auto* view = new CView(CRect(10, 10, 20, 20));
    frame->addView(view);

    EXPECT_EQ(getWindowScreenRect(view), CRect(0, 0, 1280, 1024));
    EXPECT_EQ(getWindowScreenRect(frame), CRect(0, 0, 1280, 1024));
    CPoint mouse;
    getMouseScreenLocation(view, mouse);
    EXPECT_EQ(mouse, CPoint(2000, 300)); // y from the top of that screen
    X11GLViewPlatform platform(nullptr);
    EXPECT_EQ(platform.backingScale(frame->getSystemWindow()), 2.0f);

    services.screens.windowScreen = 0;
    EXPECT_EQ(getWindowScreenRect(view), CRect(0, 0, 1920, 1080));
    EXPECT_EQ(platform.backingScale(nullptr), 1.0f);

    // No screen: a zero rectangle, the mouse measured from 0.
    services.screens.windowScreen = -1;
    EXPECT_EQ(getWindowScreenRect(view), CRect());
    getMouseScreenLocation(view, mouse);
    EXPECT_EQ(mouse, CPoint(2000, 100));
    services.screens.windowScreen = 5; // beyond the list
    EXPECT_EQ(getWindowScreenRect(view), CRect());
    EXPECT_EQ(platform.backingScale(nullptr), 1.0f);

    // A view in no frame has no window.
    auto* loose = new CView(CRect(0, 0, 5, 5));
    EXPECT_EQ(getWindowScreenRect(loose), CRect());
    EXPECT_EQ(getWindowScreenRect(nullptr), CRect());
    getMouseScreenLocation(nullptr, mouse);
    EXPECT_EQ(mouse, CPoint(2000, 100));
    loose->forget();
    frame->forget();
}

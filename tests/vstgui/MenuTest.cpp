// Option menus: entries, flags, submenus, styles and the popup through the platform service.
#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "ToolkitTestSupport.h"

namespace {

class MenuTest : public ::testing::Test {
protected:
    // The menu's rectangle is relative to its container: 10, 20 inside 100, 100 puts its top left
    // at 110, 120 in the frame. Its entries are two plain ones, a separator at index 2 and a
    // disabled one at index 3.
    MenuTest() : frame(new CFrame(CRect(0, 0, 400, 300), &window, nullptr))
    {
        container = new CViewContainer(CRect(100, 100, 300, 200), frame);
        frame->addView(container);
        menu = new COptionMenu(CRect(10, 20, 110, 40), &listener, 12);
        container->addView(menu);
        menu->addEntry("Off");
        menu->addEntry("On");
        menu->addSeparator();
        menu->addEntry("Greyed", -1, CMenuItem::kDisabled);
    }
    // The scale hook is a global setting, not part of a menu. Left in place, it would move the
    // popups of later tests too.
    ~MenuTest() override
    {
        frame->forget();
        setPointScaleHook(nullptr);
    }

    appkit::ScriptedServices services;
    int window = 0;
    RecordingListener listener;
    CFrame* frame;
    CViewContainer* container;
    COptionMenu* menu;
};

TEST_F(MenuTest, EntriesAndCurrentIndex)
{
    EXPECT_EQ(menu->getNbEntries(), 4);
    ASSERT_NE(menu->getCurrent(), nullptr);  // value 0: the first entry
    EXPECT_EQ(menu->getCurrent()->getTitle(), "Off");
    EXPECT_TRUE(menu->getEntry(2)->isSeparator());
    EXPECT_EQ(menu->getEntry(2)->getFlags() & CMenuItem::kSeparator, 8);
    EXPECT_FALSE(menu->getEntry(3)->isEnabled());
    // The menu's value is the index of the current entry, with separators counted.
    menu->setValue(1);
    EXPECT_EQ(menu->getCurrent()->getTitle(), "On");
    // The insertion shifts the others by one: First, Off, On, separator, Greyed.
    menu->addEntry("First", 0);  // inserted in front
    EXPECT_EQ(menu->getEntry(0)->getTitle(), "First");
    // Without separators On is number 2 and Greyed number 3, although Greyed sits at index 4. The
    // number 9 matches no entry and is refused.
    EXPECT_TRUE(menu->setCurrent(2, false));  // counted without separators
    EXPECT_EQ(menu->getCurrent()->getTitle(), "On");
    EXPECT_TRUE(menu->setCurrent(3, false));
    EXPECT_EQ(menu->getCurrent()->getTitle(), "Greyed");
    EXPECT_FALSE(menu->setCurrent(9));
    // The removed entry was the last one and also the current one, so the current index steps back
    // from 4 to 3.
    EXPECT_TRUE(menu->removeEntry(4));
    EXPECT_EQ(menu->getCurrentIndex(), 3);
    EXPECT_TRUE(menu->removeAllEntry());
    EXPECT_EQ(menu->getNbEntries(), 0);
    EXPECT_EQ(menu->getCurrent(), nullptr);
}

TEST_F(MenuTest, ClickOpensThePopupBelowTheMenuAndAppliesTheChoice)
{
    // The answer must be queued before the click, because the popup opens and is answered inside
    // onMouseDown. The value is already 1 when the call returns.
    services.popup.queueChoice({1});
    CPoint p(150, 130);
    EXPECT_EQ(frame->onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(services.popup.opened.size(), 1u);
    const appkit::PopupMenuRequest& request = services.popup.opened[0];
    EXPECT_EQ(request.parentWindow, &window);
    EXPECT_EQ(request.x, 110);  // the menu's bottom left in frame coordinates
    EXPECT_EQ(request.y, 140);
    ASSERT_EQ(request.items.size(), 4u);
    EXPECT_EQ(request.items[0].title, "Off");
    EXPECT_TRUE(request.items[2].separator);
    EXPECT_FALSE(request.items[3].enabled);
    EXPECT_EQ(menu->getValue(), 1.f);
    EXPECT_EQ(menu->getLastResult(), 1);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 12", "valueChanged 12 1", "endEdit 12"}));
    EXPECT_EQ(frame->getFocusView(), nullptr);  // the popup does not keep the focus
}

// Each takeFocus opens the popup once and uses up one queued answer. None of the five may start an
// edit, so the listener's list stays empty.
TEST_F(MenuTest, CancelledAndImpossibleAnswersChangeNothing)
{
    menu->setValue(0);
    services.popup.queueCancel();
    services.popup.queueChoice({2});    // the separator
    services.popup.queueChoice({3});    // disabled
    services.popup.queueChoice({7});    // no such entry
    services.popup.queueChoice({0, 1}); // "Off" has no submenu
    for (int i = 0; i < 5; ++i)
        menu->takeFocus();
    EXPECT_EQ(menu->getValue(), 0.f);
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(MenuTest, PointScaleHookMovesThePopup)
{
    // The hook gets the popup's position in frame coordinates, 110, 140, and the changed point is
    // what goes to the platform service.
    setPointScaleHook([](CFrame*, CPoint& p) { p.x *= 2; p.y *= 2; });
    menu->takeFocus();
    ASSERT_EQ(services.popup.opened.size(), 1u);
    EXPECT_EQ(services.popup.opened[0].x, 220);
    EXPECT_EQ(services.popup.opened[0].y, 280);
}

// Two sources of ticks are compared: the current entry, here 1, and the mark set on entry 0.
TEST_F(MenuTest, CheckMarksFollowTheStyle)
{
    menu->setValue(1);
    menu->checkEntry(0, true);
    auto checked = [&] {
        std::vector<bool> out;
        for (const auto& item : menu->buildPopupItems())
            out.push_back(item.checked);
        return out;
    };
    // Without a check style neither source shows. The plain check style ticks the current entry
    // alone, and the multiple style adds the entry's own mark.
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, false, false}));
    menu->setStyle(kCheckStyle);
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false, false}));
    menu->setStyle(kCheckStyle | kMultipleCheckStyle);
    EXPECT_EQ(checked(), (std::vector<bool>{true, true, false, false}));
    // Entry 0 is still marked, but the plain check style does not look at that mark.
    menu->setValue(-1);  // no current entry: no tick
    menu->setStyle(kCheckStyle);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, false, false}));
}

// A choice is a path of indices: {4, 1} means entry 4 of the top menu, then entry 1 of its
// submenu.
TEST_F(MenuTest, SubmenusReportToTheirOwnListenerOrThroughTheTopMenu)
{
    RecordingListener subListener;
    auto* withListener = new COptionMenu(CRect(), &subListener, 515);
    withListener->addEntry("a");
    withListener->addEntry("b");
    auto* withoutListener = new COptionMenu(CRect(), nullptr, 0);
    withoutListener->addEntry("x");
    menu->addEntry(withListener, "Presets");   // index 4
    menu->addEntry(withoutListener, "More");   // index 5

    std::vector<appkit::MenuItem> items = menu->buildPopupItems();
    ASSERT_TRUE(items[4].hasSubmenu);
    EXPECT_EQ(items[4].submenu.size(), 2u);
    EXPECT_EQ(items[4].submenu[1].title, "b");

    services.popup.queueChoice({4, 1});
    // The submenu has a listener, so it takes the value and reports with its own tag 515. The top
    // menu's listener hears nothing.
    menu->takeFocus();
    EXPECT_EQ(withListener->getValue(), 1.f);
    EXPECT_EQ(subListener.calls, (std::vector<std::string>{"valueChanged 515 1"}));
    EXPECT_TRUE(listener.calls.empty());

    services.popup.queueChoice({5, 0});
    menu->takeFocus();
    int32_t index = -1;
    // The listener just sees the top menu's tag 12, so it needs getLastItemMenu to learn which
    // submenu was used and which index in it.
    EXPECT_EQ(menu->getLastItemMenu(index), withoutListener);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 12", "valueChanged 12 0", "endEdit 12"}));

    services.popup.queueChoice({4});  // a submenu entry itself is no choice
    menu->takeFocus();
    // The count is still 3 from the choice before, so no new edit was started.
    EXPECT_EQ(listener.calls.size(), 3u);
}

// The text drawn is the title of the entry at the menu's value, and the no-text style leaves it
// out altogether.
TEST_F(MenuTest, DrawsTheCurrentEntrysTitle)
{
    menu->setValue(1);
    CRecordingDrawContext context(frame);
    menu->draw(&context);
    auto texts = context.opsOfKind("textrect");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "On");
    menu->setStyle(kNoTextStyle);
    CRecordingDrawContext again(frame);
    menu->draw(&again);
    EXPECT_TRUE(again.opsOfKind("textrect").empty());
}

// Adding to the copy must not change the original, so the counts part at 5 and 4. The copy was
// never added to a container and is released by hand.
TEST_F(MenuTest, ACopyHasItsOwnEntries)
{
    auto* copy = static_cast<COptionMenu*>(menu->newCopy());
    copy->addEntry("extra");
    EXPECT_EQ(copy->getNbEntries(), 5);
    EXPECT_EQ(menu->getNbEntries(), 4);
    EXPECT_TRUE(copy->isTypeOf("COptionMenu"));
    EXPECT_TRUE(copy->isTypeOf("CControl"));
    copy->forget();
}

} // namespace

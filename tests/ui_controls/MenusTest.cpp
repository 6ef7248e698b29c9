// Option and preset menus: fitted titles and the tooltip they offer, wheel stepping, state colours,
// the filter-slope menu, and the preset menus' name editing and tick rules.
#include <thread>

#include "ControlHarness.h"
#include "Menus.h"
#include "PixelFontStrip.h"
#include "ValueText.h"

using namespace controltest;

namespace {

// U+2026 spelled as its three UTF-8 bytes, so the expected title does not depend on how the
// compiler reads this source file.
const std::string kEllipsis = "\xE2\x80\xA6";

struct MenuBench : ControlBench {
    // A null pointer in the list stands for a separator. Separators take an index like any entry,
    // so a position in the list is the number setValue and getValue work with.
    nOptionMenu* make(std::vector<const char*> titles, const CRect& r = CRect(10, 10, 70, 30))
    {
        // The 3 is the control's tag: the tooltip reports it and the editor is asked for text
        // under it. The size 12 gives 6 units per character on the fixed metrics.
        auto* menu = attach(new nOptionMenu(r, &listener, 3, fakeFont(), 0, 12, 0xFF8BAFC6u, kCheckStyle, &editor,
            0x8B3A0Fu, 0x5785A6u, false));
        for (const char* t : titles) {
            if (t)
                menu->addEntry(t);
            else
                menu->addSeparator();
        }
        return menu;
    }
};

// The cut title fills the ten character places exactly: nine characters of "Sawtooth with sub",
// including the blank, and the ellipsis as the tenth. The same menu goes from fitting to cut and
// back, so a tooltip flag that stuck after a cut would show.
TEST(OptionMenu, FitsTheTitleAndOffersATooltipWhenCut)
{
    MenuBench bench;
    nOptionMenu* menu = bench.make({"Sine", "Sawtooth with sub"});  // 60 wide: 10 characters
    menu->setFitText(true, false);
    bench.record(menu);
    EXPECT_EQ(bench.text.texts(), std::vector<std::string>({"Sine"}));
    EXPECT_FALSE(menu->hasMouseoverTooltip());
    menu->setValue(1);
    // The drawer keeps the calls of earlier draws; without this the list would still begin with
    // "Sine".
    bench.text.clear();
    bench.record(menu);
    EXPECT_EQ(bench.text.texts(), std::vector<std::string>({"Sawtooth " + kEllipsis}));
    EXPECT_TRUE(menu->hasMouseoverTooltip());
    EXPECT_TRUE(menu->wasTextCut());
    EXPECT_EQ(menu->getTooltipTag(), 3);
    menu->setValue(0);
    // Drawn again before the tooltip is asked for, because the answer concerns the title as it was
    // last fitted.
    bench.record(menu);
    EXPECT_FALSE(menu->hasMouseoverTooltip());
}

// At 6 units per character the 2000 wide box has room for 333 characters, so the width alone would
// allow more than 255. The cut seen here therefore comes from the length limit, and it adds no
// ellipsis.
TEST(OptionMenu, TitlesBeyondTheDisplayBufferAreBounded)
{
    MenuBench bench;
    const std::string huge(700, 'm');
    nOptionMenu* menu = bench.make({huge.c_str()}, CRect(0, 0, 2000, 20));
    menu->setFitText(true, false);
    bench.record(menu);
    const auto texts = bench.text.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], std::string(255, 'm'));
}

// The second flag of setFitText lets the editor supply the text. The value is still 0, so without
// the editor's answer "Sine" would be drawn. One draw makes exactly one request, for variant 1 and
// with the menu's buffer size.
TEST(OptionMenu, EditorTextReplacesTheTitle)
{
    MenuBench bench;
    bench.editor.setVariantText(3, "Saw (2)");
    nOptionMenu* menu = bench.make({"Sine", "Saw"});
    menu->setFitText(true, true);
    bench.record(menu);
    EXPECT_EQ(bench.text.texts(), std::vector<std::string>({"Saw (2)"}));
    const auto requests = bench.editor.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].variant, 1);
    EXPECT_EQ(requests[0].size, nOptionMenu::kDisplaySize);
}

TEST(OptionMenu, ColoursAndMarker)
{
    MenuBench bench;
    // The last argument switches the marker on, which makes every draw two text calls: title
    // first, marker second. The fractional size 12.7 is there to show the truncation.
    auto* menu = bench.attach(new nOptionMenu(CRect(10, 10, 110, 30), &bench.listener, 3, fakeFont(), 0, 12.7f,
        0xFF8BAFC6u, 0, nullptr, 0x8B3A0Fu, 0x5785A6u, true));
    menu->addEntry("Sine");
    struct Case {
        bool disabled, learned, linked;
        uint32_t colour;
    };
    // Each row clears the strongest state of the row before and leaves the weaker ones set, which
    // pins the order: disabled, then learned, then linked, then the menu's own colour.
    const Case cases[] = {
        {true, true, true, 0x8B3A0Fu}, {false, true, true, 0x489660u}, {false, false, true, 0x858132u},
        {false, false, false, 0xFF8BAFC6u}};
    for (const Case& c : cases) {
        menu->setDisabled(c.disabled);
        menu->setMIDILearned(c.learned);
        menu->setLinked(c.linked);
        bench.text.clear();
        bench.record(menu);
        const auto calls = bench.text.calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].colour, c.colour);
        EXPECT_EQ(calls[0].size, 12);  // the size truncated
        EXPECT_EQ(calls[1].text, nOptionMenu::kMarkerText);
        // Box left 10, plus four characters of "Sine" at 6 each, plus a gap of 5. The marker
        // follows the title's width and keeps its own colour in all four states.
        EXPECT_EQ(calls[1].rect.left, 10 + 24 + 5);
        EXPECT_EQ(calls[1].colour, 0x5785A6u);
    }
}

TEST(OptionMenu, WheelStepsOverSeparatorsAndStopsAtTheEnds)
{
    struct Case {
        float start, distance, expected;
    };
    // Entries: 0 A, 1 separator, 2 B, 3 C.
    const Case cases[] = {{0, 1, 2}, {2, -1, 0}, {3, 1, 3}, {0, -1, 0}, {2, 1, 3}};
    // From 0 one step up would land on the separator at 1, so it goes on to 2, and from 2 down it
    // passes 1 again to reach 0. At 3 upwards and 0 downwards the value stays, yet the wheel still
    // counts as handled and the gesture still carries a value event.
    for (const Case& c : cases) {
        MenuBench bench;
        nOptionMenu* menu = bench.make({"A", nullptr, "B", "C"});
        menu->setValue(c.start);
        EXPECT_TRUE(bench.wheel(20, 20, c.distance));
        EXPECT_FLOAT_EQ(menu->getValue(), c.expected) << c.start << " " << c.distance;
        // The gesture stays open until the burst ends; the E is reported only after this call.
        bench.endWheelBurst();
        EXPECT_EQ(bench.listener.kinds(), "BVE");
    }
}

// Refusal means false, so the event can go elsewhere. A distance of 0 is answered with true even
// by the empty menu. A click on a disabled menu differs from the wheel: it is swallowed, with no
// popup and no report.
TEST(OptionMenu, WheelIsRefusedWithoutEntriesOrWhileDisabled)
{
    MenuBench bench;
    nOptionMenu* empty = bench.make({});
    EXPECT_FALSE(bench.wheel(20, 20, 1));
    EXPECT_FLOAT_EQ(empty->getValue(), 0);
    EXPECT_TRUE(bench.wheel(20, 20, 0));
    // Both menus use the same rectangle, so the empty one has to go before the second can be
    // tested at the same point.
    bench.frame->removeView(empty);
    nOptionMenu* menu = bench.make({"A", "B"});
    menu->setDisabled(true);
    EXPECT_FALSE(bench.wheel(20, 20, 1));
    EXPECT_EQ(bench.down(20, 20, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(bench.services.popup.opened.empty());
    EXPECT_TRUE(bench.listener.events().empty());
}

TEST(OptionMenu, ClickOpensThePopupAndResetCanBeAsked)
{
    MenuBench bench;
    nOptionMenu* menu = bench.make({"A", "B", "C"});
    // The answer is queued before the click because the popup is opened and answered inside the
    // mouse down call.
    bench.services.popup.queueChoice({2});
    bench.down(20, 20, kLButton);
    EXPECT_FLOAT_EQ(menu->getValue(), 2);
    EXPECT_EQ(bench.listener.script(), "B V2 E");
    ASSERT_EQ(bench.services.popup.opened.size(), 1u);
    // The tick shows the value at the moment of opening, which was 0; the choice of 2 came
    // afterwards.
    EXPECT_TRUE(bench.services.popup.opened[0].items[0].checked);

    bench.listener.clear();
    menu->setDefaultValue(0);
    menu->setResetOnModifierClick(true);
    // The modified click is first offered to the listener (M34), then resets to the default in a
    // gesture of its own. The popup count stays at 1, so no menu was opened for it.
    bench.down(20, 20, kLButton | kControl);
    EXPECT_FLOAT_EQ(menu->getValue(), 0);
    EXPECT_EQ(bench.listener.script(), "M34 B V0 E");
    EXPECT_EQ(bench.services.popup.opened.size(), 1u);
}

TEST(OptionMenu, FilterSlopeDrawsNumberAndUnit)
{
    // A plain bench is enough, since this menu fills in its own eight entries: 6 to 48 in steps of
    // 6.
    ControlBench bench;
    auto* slope = bench.attach(new nOptionMenuFilterSlope(CRect(0, 0, 100, 20), &bench.listener, 4, fakeFont(), 2,
        12, 0xFFFFFFFFu));
    ASSERT_EQ(slope->getNbEntries(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slope->getEntry(i)->getTitle(), std::to_string(6 * (i + 1)) + " dB/Oct");
    slope->setValue(3);
    bench.record(slope);
    auto calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "24");
    // The pair is right-aligned. "dB/Oct" takes 36 units and ends at 100, and "24", the title of
    // index 3, takes 12 units directly before it.
    EXPECT_EQ(calls[0].rect.left, 100 - 12 - 36);
    EXPECT_EQ(calls[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(calls[1].text, "dB/Oct");
    EXPECT_EQ(calls[1].rect.left, 100 - 36);
    EXPECT_EQ(calls[1].colour, 0x2E6288u);
    slope->setLinked(true);  // does not count here
    slope->setMIDILearned(true);
    bench.text.clear();
    bench.record(slope);
    calls = bench.text.calls();
    EXPECT_EQ(calls[0].colour, 0x489660u);
    EXPECT_EQ(calls[1].colour, 0x489660u);
}

// The menu has two tags: 518 for the choice of preset and 519 for the edited name.
struct PresetBench : ControlBench {
    CTTPresetMenu* make(int entries)
    {
        auto* menu = attach(new CTTPresetMenu(CRect(10, 10, 150, 30), &listener, 518, 519, fakeFont()));
        for (int i = 0; i < entries; ++i)
            menu->addEntry(("Preset " + std::to_string(i)).c_str());
        return menu;
    }
};

TEST(PresetMenu, NoTickOnValueMinusOneOrOnTheFixedItems)
{
    struct Case {
        float value;
        int ticked;  // index of the checked item in the popup, -1 none
    };
    // 6 entries: 2 presets, then the 4 fixed items.
    const Case cases[] = {{-1, -1}, {0, 0}, {1, 1}, {2, -1}, {5, -1}};
    // The last four entries are the fixed items, so of six only 0 and 1 are presets that can carry
    // a tick. The value may rest on 2 or 5, but the popup then shows no tick at all.
    for (const Case& c : cases) {
        PresetBench bench;
        CTTPresetMenu* menu = bench.make(6);
        menu->setValue(c.value);
        bench.down(20, 20, kLButton);
        ASSERT_EQ(bench.services.popup.opened.size(), 1u);
        const auto& items = bench.services.popup.opened[0].items;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(items[size_t(i)].checked, i == c.ticked) << c.value << " item " << i;
    }
    // The boxed variant has no such rule.
    PresetBench bench;
    auto* boxed = bench.attach(new CTTPresetMenu2(CRect(10, 40, 150, 60), &bench.listener, 518, 519, fakeFont()));
    for (int i = 0; i < 6; ++i)
        boxed->addEntry("x");
    boxed->setValue(5);
    bench.down(20, 50, kLButton);
    EXPECT_TRUE(bench.services.popup.opened.at(0).items[5].checked);
}

// The name is edited in a text field with its own gesture, apart from choosing a preset. Return
// applies the text, while a click outside closes the gesture without a value event and keeps the
// old name.
TEST(PresetMenu, RightClickEditsTheName)
{
    PresetBench bench;
    CTTPresetMenu* menu = bench.make(6);
    menu->setPresetName("Bright Lead");
    bench.record(menu);
    EXPECT_EQ(bench.text.texts(), std::vector<std::string>({"Bright Lead"}));
    EXPECT_EQ(bench.text.calls()[0].size, 9);

    bench.down(20, 20, kRButton);
    EXPECT_TRUE(bench.services.popup.opened.empty());
    ASSERT_NE(bench.field(), nullptr);
    EXPECT_EQ(bench.field()->getText(), "Bright Lead");
    bench.field()->setText("Dark Lead");
    bench.key(VKEY_RETURN);
    const auto events = bench.listener.events();
    // Right click offered to the listener, then the name's gesture with tag 519.
    EXPECT_EQ(bench.listener.kinds(), "MBVE");
    EXPECT_EQ(events[2].tag, 519);
    EXPECT_EQ(menu->getNameText()->getText(), "Dark Lead");

    bench.listener.clear();
    bench.down(20, 20, kLButton | kApple);
    ASSERT_NE(bench.field(), nullptr);
    bench.down(300, 300, kLButton);  // a click elsewhere cancels
    EXPECT_EQ(bench.listener.kinds(), "MBE");
    EXPECT_EQ(menu->getNameText()->getText(), "Dark Lead");
}

TEST(PresetMenu, PixelFontMenuShowsTheNameOverItsBackground)
{
    ControlBench bench;
    CDIB* strip = makeTestStrip(9);
    auto* back = new CDIB(100, 20, false);
    auto* menu = bench.attach(new CPresetMenu(CRect(0, 0, 100, 20), &bench.listener, 518, strip, 519, back));
    // The test gives up its reference here, so drawing the background below relies on the one the
    // menu holds. The strip is released only at the end.
    back->forget();
    menu->setPresetName("03 Pad");
    menu->setHighlight(true, 0xFF0000FFu);
    auto context = bench.record(menu);
    const auto bitmaps = context->opsOfKind("bitmap");
    ASSERT_EQ(bitmaps.size(), 2u);  // background, then the name's layer
    EXPECT_EQ(bitmaps[0].bitmap, back);
    EXPECT_EQ(context->opsOfKind("rect").size(), 1u);  // the menu's highlight frame
    // The cast holds for this menu, whose name is a pixel-font text; it gives access to the text
    // actually drawn.
    auto* name = static_cast<CEQText*>(menu->getNameText());
    EXPECT_EQ(name->getDrawnText(), "03 Pad");
    bench.down(10, 10, kRButton);
    ASSERT_NE(bench.field(), nullptr);
    EXPECT_EQ(bench.field()->getText(), "Pad");  // the number stripped
    strip->forget();
}

// The main thread changes the value without taking the view tree lock that the drawer holds. Which
// title gets drawn is a matter of timing, so the loop itself expects nothing.
TEST(MenusThreads, DrawingWhileTheValueChanges)
{
    MenuBench bench;
    nOptionMenu* menu = bench.make({"Short", "A title that is far too long", "Mid title"});
    menu->setFitText(true, false);
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        CRecordingDrawContext context(CRect(0, 0, 480, 370));
        while (!stop.load()) {
            bench.frame->lockViewTree();
            menu->draw(&context);
            bench.frame->unlockViewTree();
        }
    });
    for (int i = 0; i < 500; ++i) {
        menu->setValue(float(i % 3));
        (void)menu->hasMouseoverTooltip();
    }
    // Set before join, or the drawer would never leave its loop. After the join the bench is used
    // by one thread again.
    stop = true;
    drawer.join();
    // Title 1 has 28 characters for 10 places, so one more draw gives a settled answer whatever
    // the drawer did last.
    menu->setValue(1);
    bench.record(menu);
    EXPECT_TRUE(menu->hasMouseoverTooltip());
}

} // namespace

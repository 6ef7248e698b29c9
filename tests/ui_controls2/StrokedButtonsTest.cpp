// Stroked and labelled buttons, the drag button and the stepping selector.
#include "ControlHarness.h"
#include "StrokedButtons.h"

#include <functional>

#include "CDragContainer.h"

using namespace controltest;

namespace {

// Builds the on/off button the tests share. highlight chooses the bar: 0 for none, 1 for the lower
// edge, 2 for the upper edge.
nStrokedTextValueButton* strokedOnOff(ControlBench& bench, int highlight)
{
    auto* button = bench.attach(new nStrokedTextValueButton(CRect(10, 10, 70, 30), &bench.listener, 12, "OFF", "ON",
        fakeFont(), false, 0, 1, 0xff8bafc6, true, false, 0xffcccccc));
    // The 13 here replaces the text size, and the recorded text confirms it.
    button->setStrokeStyle(3, 0xff1f1f1f, 0xff141414, 2, CRect(10, 10, 70, 30), 13, highlight);
    return button;
}

// The view rectangle changes immediately, but the background is made only while drawing and only
// when the size is no longer right. Two resizes before one draw therefore cost a single rebuild.
TEST(StrokedTextValueButton, ResizesApplyAtOnceAndTheBackgroundIsRemadeOnce)
{
    ControlBench bench;
    auto* button = strokedOnOff(bench, 0);
    bench.record(button);
    EXPECT_EQ(button->getStrokedBackground().rebuildCount(), 1);
    bench.record(button);
    EXPECT_EQ(button->getStrokedBackground().rebuildCount(), 1);
    button->setViewSize(CRect(10, 10, 90, 30));
    button->setViewSize(CRect(10, 10, 110, 40));
    EXPECT_EQ(button->getViewRect(), CRect(10, 10, 110, 40));
    auto context = bench.record(button);
    EXPECT_EQ(button->getStrokedBackground().rebuildCount(), 2);
    // The next line goes through this pointer, so a missing bitmap has to end the test here.
    ASSERT_NE(button->getStrokedBackground().bitmap(), nullptr);
    EXPECT_EQ(button->getStrokedBackground().bitmap()->getWidth(), 101);  // 100 wide at scale 1, plus one
    ASSERT_EQ(context->opsOfKind("bitmap").size(), 1u);
    // The bitmap is drawn to the view's own rectangle, although it is one pixel wider than the
    // view.
    EXPECT_EQ(context->opsOfKind("bitmap")[0].rect, CRect(10, 10, 110, 40));
}

// The bar needs all three conditions: an OpenGL context, a value that is on and a highlight other
// than 0. It is 2 high, so at the lower edge of a button ending at 30 it starts at 28.
TEST(StrokedTextValueButton, TextByStateAndTheBarOnlyOnOpenGLWhileOn)
{
    struct Case {
        int highlight;
        float value;
        bool gl;
        int bars;
        double barTop;
    } cases[] = {
        {1, 1, true, 1, 28}, {2, 1, true, 1, 10}, {1, 0, true, 0, 0}, {1, 1, false, 0, 0}, {0, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* button = strokedOnOff(bench, c.highlight);
        button->setValue(c.value);
        FakeGLContext gl(CRect(0, 0, 200, 100), 1, 1);
        CRecordingDrawContext plain(CRect(0, 0, 200, 100));
        CRecordingDrawContext& context = c.gl ? gl : plain;
        // Called directly instead of through the bench, because the kind of context handed in is
        // what the case varies.
        button->draw(&context);
        std::vector<CRect> bars;
        for (const auto& op : context.opsOfKind("rect"))
            if (op.fillColour.value == 0xff134816u)
                bars.push_back(op.rect);
        ASSERT_EQ(int(bars.size()), c.bars) << c.highlight << " " << c.value << " " << c.gl;
        if (c.bars) {
            EXPECT_EQ(bars[0], CRect(10, c.barTop, 70, c.barTop + 2));
        }
        // Checked in every case, so the text and its colour must follow the value whether or not a
        // bar is drawn.
        const auto call = bench.text.calls().back();
        EXPECT_EQ(call.text, c.value != 0 ? "ON" : "OFF");
        EXPECT_EQ(call.colour, c.value != 0 ? 0xff8bafc6u : 0xffccccccu);
        EXPECT_EQ(call.size, 13.f);
        EXPECT_EQ(call.rect.bottom, 32);  // two units deeper
    }
}

// The value picks the on or the off colour, and the disabled colour overrides both. An off colour
// whose alpha is 0 draws no rectangle at all, so whatever lies beneath stays visible.
TEST(BypassButton, FillsTheStateColourUnlessItIsTransparent)
{
    struct Case {
        float value;
        uint32_t off;
        bool disabled;
        int fills;
        uint32_t fill;
    } cases[] = {
        {1, 0xff134816u, false, 1, 0xff131348u},
        {0, 0xff134816u, false, 1, 0xff134816u},
        {0, 0x00134816u, false, 0, 0},
        {1, 0xff134816u, true, 1, 0xff1d4a4cu},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* button = bench.attach(new nBypassButton(CRect(0, 0, 30, 30), &bench.listener, 0, "\xC4\x84", nullptr,
            fakeFont(), false, 0, 1, 0xc7c7c7, true, false, 0xc7c7c7));
        // Off colour, on colour and text size, in that order.
        button->setBypassColours(c.off, 0xff131348u, 18);
        button->setValue(c.value);
        button->setDisabled(c.disabled);
        auto context = bench.record(button);
        const auto fills = context->opsOfKind("rect");
        ASSERT_EQ(int(fills.size()), c.fills);
        if (c.fills) {
            EXPECT_EQ(fills[0].fillColour.value, c.fill);
        }
        EXPECT_EQ(bench.text.calls().back().size, 18.f);
    }
    ControlBench bench;
    auto* learned = bench.attach(new nBypassButton(CRect(0, 0, 30, 30), &bench.listener, 0, "B", nullptr, fakeFont(),
        false, 0, 1, 0xc7c7c7, true, false, 0xc7c7c7));
    // A learned MIDI assignment shows in the text colour, which replaces the one given to the
    // constructor.
    learned->setMIDILearned(true);
    bench.record(learned);
    EXPECT_EQ(bench.text.calls().back().colour, 0x489660u);
}

// The button's own tag is 40. A rightClickTag of -1 means that right clicks are not taken.
nStrokedTTKickButton* kick(ControlBench& bench, int32_t rightClickTag, bool sendOnPress)
{
    return bench.attach(new nStrokedTTKickButton(CRect(10, 10, 70, 30), &bench.listener, 40, fakeFont(), "GO", 12,
        0xff8bafc6, 3, 0xff1f1f1f, 0xff141414, 0, 0x26282b, rightClickTag, sendOnPress));
}

// The tag is swapped on the press and restored on the release, so the whole edit from begin to end
// reaches the listener under the right-click tag. A tag changed halfway would leave one
// parameter's edit open.
TEST(StrokedKickButton, ARightClickSpeaksForItsTagAndGivesTheOwnTagBack)
{
    ControlBench bench;
    auto* button = kick(bench, 77, false);
    bench.down(20, 20, kRButton);
    EXPECT_EQ(button->getTag(), 77);
    bench.up(20, 20, kRButton);
    EXPECT_EQ(button->getTag(), 40);
    const auto events = bench.listener.events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].kind, ListenerEvent::ModifierClick);  // offered to the listener first (declined)
    EXPECT_EQ(bench.listener.script(), "M8 B V1 V0 E");
    // Starts at 1 because event 0 is the offer made to the listener, whose tag is not part of this
    // check.
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ(events[i].tag, 77);

    // A left click stays under the own tag; without a right-click tag a right click is no click.
    bench.listener.clear();
    bench.click(20, 20, kLButton);
    EXPECT_EQ(bench.listener.script(), "B V1 V0 E");
    EXPECT_EQ(bench.listener.events()[1].tag, 40);
    ControlBench plain;
    auto* other = kick(plain, -1, false);
    CPoint where(20, 20);
    // Calls the button itself, so the answer is its own and not the frame's.
    EXPECT_EQ(other->onMouseDown(where, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(other->getTag(), 40);
}

// Removing the view in the middle of a press has to act like a release without a click: the edit
// is closed, the value goes back to 0 and no value is reported. A tag left at 77 would misdirect
// every later click.
TEST(StrokedKickButton, EveryExitOfAPressRestoresTheOwnTag)
{
    ControlBench bench;
    auto* button = kick(bench, 77, false);
    // The frame gives up its reference when the view is removed. Without this extra one the checks
    // that follow could touch a deleted button.
    button->remember();  // kept alive across its removal
    CPoint where(20, 20);
    EXPECT_EQ(button->onMouseDown(where, kRButton), kMouseEventHandled);
    EXPECT_EQ(button->getTag(), 77);
    bench.frame->removeView(button);  // the press never sees its release
    EXPECT_EQ(button->getTag(), 40);
    EXPECT_EQ(button->getValue(), 0.f);
    EXPECT_EQ(bench.listener.kinds(), "BE");
    // A release without a press only restores.
    EXPECT_EQ(button->onMouseUp(where, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(button->getTag(), 40);
    // Gives back the reference taken above, so the button must not be used after this.
    button->forget();
}

// With this option the 1 goes out while the button is still held. The release must then add only
// the 0 and the end of the edit, not a second 1.
TEST(StrokedKickButton, SendOnPressReportsThePressAtOnceAndTheReleaseOnce)
{
    ControlBench bench;
    kick(bench, -1, true);
    bench.down(20, 20, kLButton);
    EXPECT_EQ(bench.listener.script(), "B V1");
    bench.up(20, 20, kLButton);
    EXPECT_EQ(bench.listener.script(), "B V1 V0 E");
}

TEST(StrokedKickButton, LooksByStateAndTakesANewLabelAtTheNextFrame)
{
    ControlBench bench;
    auto* button = kick(bench, -1, false);
    // The steps build on each other and must run in this order. The value stays 1 from the second
    // step on, so the learned button is still drawn one lower, and in the last step the disabled
    // mouse alone brings it back to 10.
    struct Step {
        std::function<void()> change;
        uint32_t colour;
        double top;
    } steps[] = {
        {[] {}, 0xff8bafc6u, 10},
        {[&] { button->setValue(1); }, 0xff8bafc6u, 11},  // pressed: one unit lower
        {[&] { button->setMIDILearned(true); }, 0x489660u, 11},
        {[&] { button->setMIDILearned(false); button->setMouseEnabled(false); }, 0x26282bu, 10},
    };
    for (auto& s : steps) {
        s.change();
        auto context = bench.record(button);
        EXPECT_EQ(bench.text.calls().back().colour, s.colour);
        EXPECT_EQ(bench.text.calls().back().rect.top, s.top);
        EXPECT_EQ(context->opsOfKind("bitmap")[0].rect.top, s.top);
        // The picture is one less than the button's height of 20, so moved down to 11 it still
        // ends at 30, inside the button.
        EXPECT_EQ(context->opsOfKind("bitmap")[0].rect.height(), 19);
    }
    button->setValue(0);
    button->setMouseEnabled(true);
    bench.record(button);
    EXPECT_EQ(bench.text.calls().back().colour, 0xff8bafc6u);  // pressed colour only while pressed
    button->setLabel("STOP");
    // The new label waits for the next draw. Until then the getter gives the text that is on the
    // screen.
    EXPECT_EQ(button->getLabel(), "GO");
    bench.record(button);
    EXPECT_EQ(button->getLabel(), "STOP");
    EXPECT_EQ(bench.text.calls().back().text, "STOP");
}

// The title is drawn first, left aligned, and the label second, right aligned, in the same view.
// Each has its own size and colour.
TEST(LabelledKickButton, LabelOnTheRightAndLeftOnlyClicks)
{
    ControlBench bench;
    auto* button = bench.attach(new nTTLabelledKickButton(CRect(0, 0, 120, 20), &bench.listener, 5, fakeFont(),
        "Load", 15, 0xff8bafc6, 0x808080, 1));
    button->setLabel("scale.tun", 14, 0xff4ca0df);
    button->setLeftButtonOnly(true);
    bench.record(button);
    auto calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].hAlign, 0);
    EXPECT_EQ(calls[0].size, 15.f);
    EXPECT_EQ(calls[1].text, "scale.tun");
    EXPECT_EQ(calls[1].hAlign, 2);
    EXPECT_EQ(calls[1].colour, 0xff4ca0dfu);
    CPoint where(10, 10);
    // A right click is taken but has no effect, so it does not pass on to a view below, and the
    // listener hears nothing.
    EXPECT_EQ(button->onMouseDown(where, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(bench.listener.kinds(), "");
    bench.click(10, 10, kLButton);
    EXPECT_EQ(bench.listener.script(), "B V1 V0 E");
    button->setMouseEnabled(false);
    bench.text.clear();
    bench.record(button);
    EXPECT_EQ(bench.text.calls().size(), 1u);  // the label only while enabled
}

// Counts how often it is asked and by which view, and offers either one text item or none, so that
// both outcomes of a drag can be tested.
class OneItemSource : public DropDataSource {
public:
    void fillDropSource(CView* source, CDropSource* drop) override
    {
        ++asked;
        lastSource = source;
        // When nothing is added the button finds an empty source, which must not start a drag.
        if (addItem)
            drop->add("scale", 5, CDropSource::kText);
    }
    bool addItem = false;
    int asked = 0;
    CView* lastSource = nullptr;
};

// Moving by 2 in both directions is a distance of about 2.8 and is not enough, although the two
// add up to 4. Moving by 4 in one direction is.
TEST(DragButton, AsksItsSourceOnceItMovesMoreThanThreeUnits)
{
    for (bool addItem : {false, true}) {
        ControlBench bench;
        OneItemSource source;
        source.addItem = addItem;
        auto* button = bench.attach(new nDragButton(CRect(10, 10, 70, 30), &bench.listener, 41, nullptr, "Drag", 12,
            0xff8bafc6, 3, 0xff1f1f1f, 0xff141414, 0, 0x26282b, &source));
        bench.down(20, 20, kLButton);
        bench.move(22, 22, kLButton);
        EXPECT_EQ(source.asked, 0);
        bench.move(24, 20, kLButton);
        EXPECT_EQ(source.asked, 1);
        EXPECT_EQ(source.lastSource, button);
        bench.move(30, 20, kLButton);
        // The button has moved 10 from the press by now, but has already asked. An empty answer
        // also counts, so the source is not asked again at each move.
        EXPECT_EQ(source.asked, 1);  // once per press
        EXPECT_EQ(bench.services.drag.started.size(), addItem ? 1u : 0u);
        // A drag that started sets the value to -1, which is reported too, so the listener can
        // tell a drag from a click. Without an item the button simply stays pressed.
        EXPECT_EQ(button->getValue(), addItem ? -1.f : 1.f);
        // The frame's note of the dragging view must be cleared once the drag is over, with or
        // without an item.
        EXPECT_EQ(bench.frame->getDragSourceView(), nullptr);
        bench.up(30, 20, kLButton);
        EXPECT_EQ(button->getValue(), 0.f);
        EXPECT_EQ(bench.listener.script(), addItem ? "B V-1 V0 E" : "B V0 E");
    }
}

// There are three values, 0 to 2. A left click steps up and a right click steps down, wrapping at
// the ends, so 2 goes to 0 and 0 goes to 2. The kApple modifier turns the step downwards, with or
// without the left button.
TEST(Selector, StepsWithWrapInsideOneEditAndShowsTheEditorText)
{
    struct Case {
        float from;
        CButtonState buttons;
        float to;
    } cases[] = {
        {0, kRButton, 2}, {2, kLButton, 0}, {1, kLButton, 2}, {1, kApple, 0}, {0, kLButton | kApple, 2},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        // Set before the selector is made, since it takes its first text from the editor during
        // construction.
        bench.editor.setText(21, "Sine");
        auto* selector = bench.attach(
            new nSelector(CRect(0, 0, 60, 20), &bench.listener, 21, &bench.editor, 3, fakeFont(), 12, 1, 0xff8bafc6));
        EXPECT_EQ(selector->getDisplayText(), "Sine");
        selector->setValue(c.from);
        // The selector does not notice this change by itself; it asks for the text again as part
        // of the step.
        bench.editor.setText(21, "Saw");
        CPoint where(10, 10);
        EXPECT_EQ(selector->onMouseDown(where, c.buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(selector->getValue(), c.to) << c.from << " " << c.buttons;
        // Begin, value and end all come from the press, so an edit cannot stay open when no
        // release follows.
        EXPECT_EQ(bench.listener.kinds(), "BVE");
        EXPECT_EQ(selector->getDisplayText(), "Saw");
    }
}

TEST(Selector, DisabledTakesClicksDoesNothingAndDrawsNothing)
{
    ControlBench bench;
    bench.editor.setText(21, "Sine");
    auto* selector = bench.attach(
        new nSelector(CRect(0, 0, 60, 20), &bench.listener, 21, &bench.editor, 3, fakeFont(), 12, 2, 0xff8bafc6));
    bench.record(selector);
    ASSERT_EQ(bench.text.calls().size(), 1u);
    EXPECT_EQ(bench.text.calls()[0].text, "Sine");
    EXPECT_EQ(bench.text.calls()[0].hAlign, 2);
    EXPECT_EQ(bench.text.calls()[0].colour, 0xff8bafc6u);
    // The click is still taken while disabled, so it does not fall through to something below, but
    // it opens no edit and leaves the value alone.
    selector->setDisabled(true);
    bench.text.clear();
    bench.record(selector);
    EXPECT_TRUE(bench.text.calls().empty());
    EXPECT_EQ(bench.down(10, 10, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(selector->getValue(), 0.f);
    EXPECT_EQ(bench.listener.kinds(), "");
    selector->setDisabled(false);
    // An enabled selector refuses the middle button, in contrast to the swallowed click above.
    EXPECT_EQ(bench.down(10, 10, kMButton), kMouseEventNotHandled);
    // The copy is owned by the caller and has to keep the number of values, which the wrapping
    // depends on.
    std::unique_ptr<CView> copy(selector->newCopy());
    EXPECT_TRUE(copy->isTypeOf("nSelector"));
    EXPECT_EQ(static_cast<nSelector*>(copy.get())->getNumValues(), 3);
}

} // namespace

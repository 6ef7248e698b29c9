// Value texts: composition and colours of the display text, drags, wheel, resets, typed entry and
// the cursor, on the bench's fixed text metrics; one real-font case in pixels.
#include <thread>

#include "ControlHarness.h"
#include "PixelFontStrip.h"
#include "ValueText.h"

using namespace controltest;

namespace {

// The control and the editor's stored texts share this tag; a text set under another one would not
// reach the control.
constexpr int kTag = 2;
// 60 wide and 20 high with its centre at (130, 110), the point where most of the clicks below
// land.
const CRect kBox(100, 100, 160, 120);

// The frame size can be chosen because a drag with the hidden cursor behaves differently once it
// leaves the frame.
struct TextBench : ControlBench {
    explicit TextBench(const CRect& frameSize = CRect(0, 0, 480, 370)) : ControlBench(frameSize) {}
    // A CTTText as the factory's "CTTText" element makes it: continuous, centred, split drawing.
    CTTText* make(int alignment = 1, float step = 0, int steps = 0, bool toggleReset = false)
    {
        // With the 0.1 passed here, one point of a plain drag is worth 0.0025, so 40 points make
        // 0.1. A step of 0 keeps the value continuous.
        return attach(new CTTText(kBox, &listener, kTag, &editor, fakeFont(), 1.0, 0.1, step, alignment, 12,
            int(0xFF8BAFC6u), toggleReset, int(0xFF4CA0DFu), steps, true));
    }
    // Draws the control and answers the fixed drawer's calls.
    std::vector<FixedTextDrawer::Call> drawn(CView* view)
    {
        // Cleared first, so the answer holds the calls of this one draw and tests can index them
        // from 0.
        text.clear();
        record(view);
        return text.calls();
    }
};

// Text that does not divide goes whole into the number and leaves the unit empty, even "1:C#4",
// which begins with a digit. A sign and a decimal comma belong to the number. With splitting off
// the unit stays inside the number part.
TEST(ValueText, SplitsNumberAndUnit)
{
    struct Case {
        const char* shown;
        bool hideUnit, split;
        const char* number;
        const char* unit;
    };
    const Case cases[] = {
        {"12.5 dB", false, true, "12.5", " dB"},
        {"12.5 dB", true, true, "12.5", ""},
        {"1:C#4", false, true, "1:C#4", ""},
        {"Sine", false, true, "Sine", ""},
        {"-3,5x", false, true, "-3,5", "x"},
        {"12.5 dB", false, false, "12.5 dB", ""},
        {"\xD0\x96 5", false, true, "\xD0\x96 5", ""},  // a byte of 128 and above is never numeric
    };
    TextBench bench;
    CTTText* text = bench.make();
    for (const Case& c : cases) {
        // Both switches are set before the call because the result depends on them as well as on
        // the text: "12.5 dB" gives three different answers in the table.
        text->setHideUnit(c.hideUnit);
        text->setSplitNumber(c.split);
        const CTTText::Parts parts = text->splitText(c.shown);
        EXPECT_EQ(parts.number, c.number) << c.shown;
        EXPECT_EQ(parts.unit, c.unit) << c.shown;
    }
}

// Disabled beats learned, learned beats linked, and any of the three paints number and unit alike.
// Only the plain state gives the unit its own colour. Focus follows the disabled flag alone.
TEST(ValueText, StateColoursTakePriority)
{
    struct Case {
        bool disabled, learned, linked;
        uint32_t number, unit;
    };
    const Case cases[] = {
        {true, true, true, 0x8B3A0Fu, 0x8B3A0Fu},
        {false, true, true, 0x489660u, 0x489660u},
        {false, false, true, 0x858132u, 0x858132u},
        {false, false, false, 0xFF8BAFC6u, 0xFF4CA0DFu},
    };
    TextBench bench;
    // Given to the editor before the control is made, so the first text the control fetches is
    // already this one.
    bench.editor.setText(kTag, "12.5 dB");
    CTTText* text = bench.make();
    for (const Case& c : cases) {
        text->setDisabled(c.disabled);
        text->setMIDILearned(c.learned);
        text->setLinked(c.linked);
        const auto calls = bench.drawn(text);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].colour, c.number);
        EXPECT_EQ(calls[1].colour, c.unit);
        EXPECT_EQ(text->wantsFocus(), !c.disabled);
    }
}

TEST(ValueText, PlacesTheTwoPartsByAlignment)
{
    // Width per character: 0.5 x 12 = 6 units. "12.5" is 24 wide, " dB" 18.
    struct Case {
        int alignment;
        float numberX, unitX;
    };
    const Case cases[] = {
        {0, 100, 124},
        {2, 118, 142},
        {1, 109, 133},  // the pair centred: 100 + (60 - 42) / 2
    };
    // Left: the number starts at 100 and the unit 24 further on. Right: the unit ends at 160, so
    // it starts at 142, and the number starts 24 before that at 118.
    for (const Case& c : cases) {
        TextBench bench;
        bench.editor.setText(kTag, "12.5 dB");
        CTTText* text = bench.make(c.alignment);
        const auto calls = bench.drawn(text);
        ASSERT_EQ(calls.size(), 2u) << c.alignment;
        // Right alignment draws the unit first and the number second, so the indices swap.
        const auto& number = calls[c.alignment == 2 ? 1 : 0];
        const auto& unit = calls[c.alignment == 2 ? 0 : 1];
        EXPECT_EQ(number.text, "12.5");
        EXPECT_EQ(unit.text, " dB");
        EXPECT_FLOAT_EQ(number.x(), c.numberX) << c.alignment;
        EXPECT_FLOAT_EQ(unit.x(), c.unitX) << c.alignment;
        EXPECT_TRUE(number.vCentre);
        EXPECT_EQ(number.size, 12);
        EXPECT_NE(number.slot, unit.slot);
    }
}

// Nothing is drawn here: making the control and setting its value already ask the editor for text.
TEST(ValueText, EveryTextRequestCarriesTheBufferSize)
{
    TextBench bench;
    CTTText* text = bench.make();
    text->setValue(0.3f);
    const auto requests = bench.editor.requests();
    // Without this the loop would pass on an empty list. At least two requests prove that it
    // checks something.
    ASSERT_GE(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.size, CTextEdit::kTextSize);
        EXPECT_EQ(r.tag, kTag);
        EXPECT_EQ(r.precision, -1);
    }
}

// The drag adds up movement from point to point, so pressing shift midway affects only what
// follows. The result is 0.5 + 0.1 + 0.005; scaling all 60 points by the fine rate would give
// 0.515. The cursor returns to its place at mouse down before it is shown again.
TEST(ValueText, DragsUpRaiseTheValueAndHideTheCursor)
{
    TextBench bench;
    bench.services.cursor.x = 300;
    bench.services.cursor.y = 200;
    CTTText* text = bench.make();
    text->setValue(0.5f);
    ASSERT_EQ(bench.down(130, 110, kLButton), kMouseEventHandled);
    EXPECT_EQ(bench.cursorLog(), std::vector<std::string>({"hide"}));
    bench.services.cursor.x = 999;  // the hidden cursor wanders off
    bench.move(130, 70, kLButton);  // 40 points up: +0.1
    bench.move(130, 50, kLButton | kShift);  // 20 more, fine: +0.005
    bench.up(130, 50, kLButton);
    EXPECT_NEAR(text->getValue(), 0.605f, 1e-5);
    EXPECT_EQ(bench.listener.kinds(), "BVVE");
    EXPECT_EQ(bench.cursorLog(), std::vector<std::string>({"hide", "warp 300 200", "show"}));
    // The buttons are those of the last move. The release came without shift and does not replace
    // them.
    EXPECT_EQ(text->getLastButtons(), kLButton | kShift);
}

TEST(ValueText, AValueThatComesBackIsStillReported)
{
    // Reported against the value before each event, not the value last drawn: up then back down
    // within one frame reports both, so the plug-in ends where the control shows.
    TextBench bench;
    CTTText* text = bench.make();
    text->setValue(0.5f);
    // Makes 0.5 count as the value last drawn, the very value the second move returns to.
    text->setDirty(false);
    bench.down(130, 110, kLButton);
    bench.move(130, 70, kLButton);
    bench.move(130, 110, kLButton);
    bench.up(130, 110, kLButton);
    const auto values = bench.listener.values();
    // Both moves must appear, 0.6 and then 0.5; the second one equals the starting value and is
    // reported all the same.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 0.6f, 1e-6);
    EXPECT_NEAR(values[1], 0.5f, 1e-6);
}

// A plain drag needs about 100 points for a step of 0.25. With shift, 101 points are not enough
// and 401 are. Distance short of a step changes nothing.
TEST(ValueText, SteppedDragsMoveWholeSteps)
{
    struct Case {
        CButtonState buttons;
        double distance;  // points upwards
        float expected;
    };
    const Case cases[] = {
        {kLButton, 99, 0.0f},
        {kLButton, 101, 0.25f},
        {kLButton | kShift, 101, 0.0f},
        {kLButton | kShift, 401, 0.25f},
        {kRButton, 401, 0.25f},  // the right button drags fine
    };
    for (const Case& c : cases) {
        // The longest drag ends at y 511, beyond the usual 370 high frame, where the hidden cursor
        // would be sent home and the movement lost.
        TextBench bench(CRect(0, 0, 480, 1000));
        CTTText* text = bench.make(1, 0.25f, 4);
        // Starts at the top because the drags go downwards; the expected figures are therefore the
        // distance below 1.
        text->setValue(1);
        bench.down(130, 110, c.buttons);
        // Downwards one point at a time, as a mouse reports it.
        for (int i = 1; i <= int(c.distance); ++i)
            bench.move(130, 110 + i, c.buttons);
        bench.up(130, 110 + c.distance, c.buttons);
        EXPECT_FLOAT_EQ(1 - text->getValue(), c.expected) << c.buttons << " " << c.distance;
    }
}

// Each wheel event changes the value at once, but all of a burst share one gesture whose end waits
// until the burst is over. Outside the view and while disabled the wheel is refused and nothing is
// reported.
TEST(ValueText, WheelStepsAreDeferredEditsInsideTheView)
{
    TextBench bench;
    CTTText* text = bench.make();
    text->setValue(0.5f);
    EXPECT_FALSE(bench.wheel(10, 10, 1));  // outside: nothing
    EXPECT_TRUE(bench.wheel(130, 110, 10));
    EXPECT_NEAR(text->getValue(), 0.51f, 1e-6);  // 10 x 1 x 0.1 x 0.01
    EXPECT_TRUE(bench.wheel(130, 110, 10));
    EXPECT_EQ(bench.listener.kinds(), "BVV");  // one gesture for the burst, still open
    bench.endWheelBurst();
    EXPECT_NEAR(text->getValue(), 0.52f, 1e-6);
    EXPECT_EQ(bench.listener.kinds(), "BVVE");
    text->setDisabled(true);
    EXPECT_FALSE(bench.wheel(130, 110, 10));
    EXPECT_EQ(bench.listener.kinds(), "BVVE");
}

TEST(ValueText, ADragEndsAnOpenWheelBurstFirst)
{
    TextBench bench;
    CTTText* text = bench.make();
    text->setValue(0.5f);
    bench.wheel(130, 110, 10);
    // The open wheel gesture has to close before the drag begins its own, otherwise the listener
    // would get a second B inside the first. The press does not move, so the drag's gesture
    // carries no value.
    bench.down(130, 110, kLButton);
    bench.up(130, 110, kLButton);
    EXPECT_EQ(bench.listener.kinds(), "BVEBE");
}

TEST(ValueText, SteppedWheelGathersDistance)
{
    TextBench bench;
    CTTText* text = bench.make(1, 0.25f, 4);
    text->setValue(0.5f);
    // n = int(4 x |gathered| x 0.1 x 0.01): 250 of distance make one step.
    bench.wheel(130, 110, 200);
    EXPECT_FLOAT_EQ(text->getValue(), 0.5f);
    // The first 200 gave int(0.8), no step, but were kept. With these 60 the sum is 260 and
    // int(1.04) makes one step.
    bench.wheel(130, 110, 60);
    EXPECT_FLOAT_EQ(text->getValue(), 0.75f);
    // From 0.75 three steps reach the bottom. The distance is worth more than that, and the value
    // stops at 0.
    bench.wheel(130, 110, -2000);
    EXPECT_FLOAT_EQ(text->getValue(), 0.0f);
}

// A reset remembers the value it replaced, and the next one at the default brings it back: 0.8 to
// 0.5, then 0.5 to 0.8. With nothing remembered, a reset at the default leaves only an empty
// gesture.
TEST(ValueText, ResetsAndToggleResets)
{
    TextBench bench;
    CTTText* text = bench.make(1, 0, 0, true);
    text->setDefaultValue(0.5f);
    text->setValue(0.5f);
    // At the default with no earlier reset: stays, nothing reported.
    // Control clicks are offered to the listener first (M34), which declines.
    bench.down(130, 110, kLButton | kControl);
    EXPECT_FLOAT_EQ(text->getValue(), 0.5f);
    EXPECT_EQ(bench.listener.script(), "M34 B E");
    bench.listener.clear();
    text->setValue(0.8f);
    bench.down(130, 110, kLButton | kControl);
    EXPECT_FLOAT_EQ(text->getValue(), 0.5f);
    bench.down(130, 110, kLButton | kControl);
    EXPECT_FLOAT_EQ(text->getValue(), 0.8f);
    EXPECT_EQ(bench.listener.script(), "M34 B V0.5 E M34 B V0.8 E");

    // The swapped modifiers: reset is alt.
    setProToolsModifiers(true);
    bench.listener.clear();
    // The value is 0.8 again after the second toggle, so this click is a real reset and reports a
    // value.
    bench.down(130, 110, kLButton | kAlt);
    EXPECT_FLOAT_EQ(text->getValue(), 0.5f);
    EXPECT_EQ(bench.listener.kinds(), "MBVE");
}

// Shift and control together switch the text to the editor's variant form, here from "0.5" to
// "C#4". The Apple modifier goes to the listener, and its refusal comes back as not implemented.
// The middle button is not handled.
TEST(ValueText, ModifierClicksOfTheEditor)
{
    TextBench bench;
    bench.editor.setText(kTag, "0.5");
    bench.editor.setVariantText(kTag, "C#4");
    CTTText* text = bench.make();
    EXPECT_EQ(bench.down(130, 110, kLButton | kApple), kMouseEventNotImplemented);
    EXPECT_EQ(bench.listener.kinds(), "M");  // offered to the listener, which declined
    bench.listener.clear();
    EXPECT_EQ(bench.down(130, 110, kLButton | kShift | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(text->getDisplayVariant());
    EXPECT_EQ(text->getText(), "C#4");
    EXPECT_EQ(bench.down(130, 110, kMButton), kMouseEventNotHandled);
}

// A disabled control still swallows the press, so the click does not go on to something else and
// no move or release is expected. It opens no gesture and no text field.
TEST(ValueText, DisabledTakesNoInput)
{
    TextBench bench;
    CTTText* text = bench.make();
    text->setDisabled(true);
    for (CButtonState b : {CButtonState(kLButton), kLButton | kControl, kLButton | kDoubleClick, CButtonState(kRButton)})
        EXPECT_EQ(bench.down(130, 110, b), kMouseDownEventHandledButDontNeedMovedOrUpEvents) << b;
    EXPECT_EQ(bench.listener.kinds(), "MM");  // only offered to the listener (control and right click)
    EXPECT_EQ(bench.field(), nullptr);
}

// A begun gesture must be closed and a hidden cursor shown again whatever the state at release;
// otherwise the listener would wait for an end and the pointer would stay invisible.
TEST(ValueText, DisablingDuringADragStillEndsTheEdit)
{
    TextBench bench;
    CTTText* text = bench.make();
    bench.down(130, 110, kLButton);
    text->setDisabled(true);
    bench.up(130, 110, kLButton);
    EXPECT_EQ(bench.listener.kinds(), "BE");
    EXPECT_EQ(bench.cursorLog().back(), "show");
}

// One way of closing the open text field, and whether the typed text is to be taken over.
struct TypedCase {
    const char* name;
    std::function<void(TextBench&)> close;
    bool applied;
};

// The gesture begins when the field opens and ends exactly once, however it closes. Return, enter
// and tab hand the text to the editor; the other ways discard it. With an editor the listener sees
// no value event even when the text is applied.
TEST(ValueText, TypedEntryIsOneGestureWhateverCloses)
{
    const TypedCase cases[] = {
        {"return", [](TextBench& b) { b.key(VKEY_RETURN); }, true},
        {"enter in the field", [](TextBench& b) { b.field()->press(VKEY_ENTER); }, true},
        {"tab", [](TextBench& b) { b.field()->end(appkit::TextFieldEnd::Tab); }, true},
        {"escape", [](TextBench& b) { b.key(VKEY_ESCAPE); }, false},
        {"click elsewhere", [](TextBench& b) { b.down(5, 5, kLButton); }, false},
        {"removed", [](TextBench& b) { b.frame->removeAll(); }, false},
    };
    for (const TypedCase& c : cases) {
        TextBench bench;
        bench.editor.setText(kTag, "12.5 dB");
        // Differs from the displayed text on purpose: the field opens with this form, less its
        // unit, so "12.50" rather than "12.5".
        bench.editor.setDefaultText(kTag, "12.50 dB");
        bench.editor.setTagValue(kTag, 0.3f);
        CTTText* text = bench.make();
        // In the "removed" case the frame lets go of the control while the test still asks for its
        // state. The matching forget is at the end of the loop.
        text->remember();  // outlives its removal
        text->setValue(0.3f);
        ASSERT_EQ(bench.down(130, 110, kLButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        ASSERT_NE(bench.field(), nullptr) << c.name;
        EXPECT_EQ(bench.services.textFields.opened.back().text, "12.50") << c.name;  // the number alone
        EXPECT_EQ(bench.listener.kinds(), "B") << c.name;
        bench.field()->setText("0.75");
        c.close(bench);
        EXPECT_FALSE(text->isEditing()) << c.name;
        EXPECT_EQ(bench.listener.kinds(), "BE") << c.name;
        const auto typed = bench.editor.typed();
        if (c.applied) {
            ASSERT_EQ(typed.size(), 1u) << c.name;
            EXPECT_EQ(typed[0], std::make_pair(kTag, std::string("0.75")));
            EXPECT_FLOAT_EQ(text->getValue(), 0.75f) << c.name;
        } else {
            EXPECT_TRUE(typed.empty()) << c.name;
            // After a removal only the closed gesture and the absence of typed text are checked.
            // The names are compared as strings because comparing the pointers would say nothing
            // about their contents.
            if (std::string(c.name) != "removed") {
                EXPECT_FLOAT_EQ(text->getValue(), 0.3f) << c.name;
                EXPECT_EQ(text->getText(), "12.5 dB") << c.name;  // the display comes back
            }
        }
        text->forget();
    }
}

// Return on an untouched field closes the gesture but sends nothing to the editor. Applying the
// shown text could replace the exact value by its rounded display.
TEST(ValueText, UnchangedTextIsNotApplied)
{
    TextBench bench;
    bench.editor.setText(kTag, "7 st");
    CTTText* text = bench.make();
    bench.down(130, 110, kLButton | kDoubleClick);
    ASSERT_NE(bench.field(), nullptr);
    bench.key(VKEY_RETURN);
    EXPECT_TRUE(bench.editor.typed().empty());
    EXPECT_EQ(text->getText(), "7 st");
    EXPECT_EQ(bench.listener.kinds(), "BE");
}

// With no editor to interpret the text, the control keeps it itself and reports it as a value
// event: BVE here, against BE with an editor.
TEST(ValueText, TypedEntryWithoutAnEditorTellsTheListener)
{
    TextBench bench;
    auto* text = bench.attach(new CTTText(kBox, &bench.listener, kTag, nullptr, fakeFont(), 1, 0.1, 0, 1, 12,
        0x87A7BF, false, 0x2E6288, 0, true));
    // Without splitting, the field is offered the whole text and not just a number part.
    text->setSplitNumber(false);
    text->setText("Init");
    bench.down(130, 110, kLButton | kDoubleClick);
    ASSERT_NE(bench.field(), nullptr);
    EXPECT_EQ(bench.field()->getText(), "Init");
    bench.field()->setText("Lead");
    bench.key(VKEY_RETURN);
    EXPECT_EQ(bench.listener.kinds(), "BVE");
    EXPECT_EQ(text->getText(), "Lead");
}

TEST(ValueText, TypedEntryCanBeSwitchedOff)
{
    TextBench bench;
    CTTText* text = bench.make();
    text->setTypedEntryDisabled(true);
    bench.down(130, 110, kLButton | kDoubleClick);
    // Needed here because the double click started a drag, which ends only with the release.
    bench.up(130, 110, kLButton);
    EXPECT_EQ(bench.field(), nullptr);
    EXPECT_EQ(bench.listener.kinds(), "BE");  // a drag instead
}

// The area wraps the drawn text, centred in height: 12 of 20 leaves 4 above and below. A text
// narrower than two characters still gets 12 units, so a lone "1" stays easy to hit.
TEST(ValueText, TheMouseableAreaFollowsTheText)
{
    TextBench bench;
    bench.editor.setText(kTag, "12.5 dB");
    CTTText* text = bench.make(0);
    text->setTextMouseArea(true);
    CRect area;
    text->getMouseableArea(area);
    EXPECT_EQ(area, CRect(100, 104, 142, 116));  // 7 characters of 6, 12 high, at the left
    // Inside the control's box but to the right of 142, where the text ends.
    EXPECT_EQ(bench.down(150, 110, kLButton), kMouseEventNotHandled);
    bench.editor.setText(kTag, "1");  // narrower than "88": the minimum holds
    // The new editor text reaches the control when the value is set, which makes it ask again.
    text->setValue(0);
    text->getMouseableArea(area);
    EXPECT_EQ(area.width(), 12);
    text->setTextMouseArea(false);
    text->getMouseableArea(area);
    EXPECT_EQ(area, kBox);
}

TEST(ValueText, CursorIsKeptInTheFrame)
{
    ControlBench frameBench(CRect(0, 0, 200, 150));
    TextBench& bench = static_cast<TextBench&>(frameBench);
    bench.services.cursor.x = 40;
    bench.services.cursor.y = 60;
    CTTText* text = bench.make();
    text->setValue(0.5f);
    bench.down(130, 110, kLButton);
    // 170 lies below the 150 high frame. The cursor is warped but not shown, since the drag goes
    // on.
    bench.move(130, 170, kLButton);  // below the frame: the cursor goes home, the value stays
    EXPECT_FLOAT_EQ(text->getValue(), 0.5f);
    EXPECT_EQ(bench.cursorLog(), std::vector<std::string>({"hide", "warp 40 60"}));
    // Ten points above the start at 110 give 0.025. Measured from the point outside the frame it
    // would be 70 points and 0.675.
    bench.move(130, 100, kLButton);  // measured from where the drag began
    EXPECT_NEAR(text->getValue(), 0.525f, 1e-6);
    text->setHideMouse(false);
    // With the cursor visible, leaving the frame no longer stops the drag. The long way down takes
    // the value to its lower limit.
    bench.move(130, 400, kLButton);
    EXPECT_FLOAT_EQ(text->getValue(), 0.0f);
}

TEST(ValueText, CopiesAndNames)
{
    TextBench bench;
    CTTText* text = bench.make();
    text->setMIDILearned(true);
    EXPECT_TRUE(text->isTypeOf("CTTText"));
    EXPECT_TRUE(text->isTypeOf("CTextEdit"));
    // The copy belongs to the caller and is released below. It takes the learned state with it.
    CView* copy = text->newCopy();
    ASSERT_TRUE(copy->isTypeOf("CTTText"));
    EXPECT_TRUE(dynamic_cast<CTTText*>(copy)->isMIDILearned());
    // The static type is CView, so only a dynamic cast can reach this second base across the
    // hierarchy.
    EXPECT_NE(dynamic_cast<nCanLink*>(copy), nullptr);
    copy->forget();
}

// Unlike the menu's thread test, the drawer takes no view tree lock. Text, value, state and colour
// change under a running draw, so the control itself has to guard what both threads touch.
TEST(ValueTextThreads, DrawingWhileTheMainThreadChangesValues)
{
    TextBench bench;
    CTTText* text = bench.make();
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        CRecordingDrawContext context(CRect(0, 0, 480, 370));
        while (!stop.load())
            text->draw(&context);
    });
    for (int i = 0; i < 300; ++i) {
        // The text comes before the value, because setting the value fetches it. In the other
        // order the last round could leave "298 Hz".
        bench.editor.setText(kTag, std::to_string(i) + " Hz");
        text->setValue(float(i) / 300);
        text->setMIDILearned(i % 2);
        text->setTextColour(0xFF000000u + uint32_t(i));
        text->setHideUnit(i % 3 == 0);
    }
    stop = true;
    drawer.join();
    // Read after the join, when no draw is running.
    EXPECT_EQ(text->getText(), "299 Hz");
}

// ---- CEQText ------------------------------------------------------------------------------------
struct EQBench : ControlBench {
    EQBench() : strip(makeTestStrip(9)) {}
    // This body runs before the base bench is torn down, so a control still attached at that point
    // depends on its own reference to the strip.
    ~EQBench() { strip->forget(); }
    CEQText* make(const CRect& r = CRect(0, 0, 60, 11))
    {
        return attach(new CEQText(r, &listener, 519, strip, &editor, 0, false, 0));
    }
    CDIB* strip;
};

// The whole text is 7 + 3 + 6 + 12 = 28 wide. At 26 the space goes and 25 fits; at 14 the "Hz"
// goes and 13 fits; at 10 only the number is left. In these cases the digits are never cut.
TEST(PixelValueText, SplitModeShortensUnitsToFit)
{
    // Test glyph widths plus the spacing 1: "12" 7, "k" 6, "Hz" 12, the space 3.
    struct Case {
        const char* shown;
        int width;
        const char* drawn;
    };
    const Case cases[] = {
        {"12 kHz", 60, "12 kHz"},
        {"12 kHz", 26, "12kHz"},
        {"12 kHz", 14, "12k"},
        {"12 kHz", 10, "12"},
    };
    for (const Case& c : cases) {
        EQBench bench;
        bench.editor.setText(519, c.shown);
        CEQText* text = bench.make(CRect(0, 0, c.width, 11));
        bench.record(text);
        EXPECT_EQ(text->getDrawnText(), c.drawn) << c.width;
    }
}

TEST(PixelValueText, DrawsTheNumberWhiteAndTheUnitInItsColour)
{
    EQBench bench;
    bench.editor.setText(519, "0a");
    CEQText* text = bench.make(CRect(0, 0, 20, 11));
    // The layer is read only after a draw, which fills it.
    bench.record(text);
    const CDIB* layer = text->getLayer();
    ASSERT_NE(layer, nullptr);
    // "0" is 1 column, "a" (glyph 36) 2 columns; the pair is 5 wide, centred at x 7, y 2.
    // The test glyphs' red byte is 255 on every row, so red shows the colour's red.
    EXPECT_EQ(layer->getPixel(7, 2) >> 16 & 0xFF, 0xFFu);
    // The unit starts at 9: one column of "0" and one of spacing after 7. The shift comes before
    // the mask in C++, so this picks the red byte, which tells the unit's colour from the white
    // number.
    EXPECT_EQ(layer->getPixel(9, 2) >> 16 & 0xFF, 0xA6u);
    // One row above the text nothing is painted, which confirms the vertical position.
    EXPECT_EQ(layer->getPixel(7, 1), 0u);
}

// The cut text is a plain beginning of the name, with no ellipsis. Only the drawing is shortened:
// the field opens with the full name, less its leading "12 - ".
TEST(PixelValueText, FitModeCutsAndStripsNumbers)
{
    EQBench bench;
    CEQText* text = bench.attach(new CEQText(CRect(0, 0, 30, 11), &bench.listener, 519, bench.strip, nullptr, 0,
        false, 0));
    text->setFitMode();
    text->setText("12 - Lead Pad Wide");
    bench.record(text);
    const std::string drawn = text->getDrawnText();
    EXPECT_LT(drawn.size(), std::string("12 - Lead Pad Wide").size());
    // Compares with a prefix of the same length, so the test does not depend on how many glyphs
    // fit.
    EXPECT_EQ(drawn, std::string("12 - Lead Pad Wide").substr(0, drawn.size()));

    bench.down(10, 5, kLButton | kDoubleClick);
    ASSERT_NE(bench.field(), nullptr);
    EXPECT_EQ(bench.field()->getText(), "Lead Pad Wide");
    bench.field()->setText("Bass");
    bench.key(VKEY_RETURN);
    EXPECT_EQ(bench.listener.kinds(), "BVE");
    EXPECT_EQ(text->getText(), "Bass");
}

// Control and alt both reset this text, whereas the other value text moves its reset between them.
// Setting 0.9 by code in between reports nothing, so the log holds just the two clicks.
TEST(PixelValueText, ResetTakesEitherModifier)
{
    EQBench bench;
    CEQText* text = bench.make();
    text->setDefaultValue(0.25f);
    for (CButtonState b : {CButtonState(kLButton | kControl), CButtonState(kLButton | kAlt)}) {
        text->setValue(0.9f);
        bench.down(10, 5, b);
        EXPECT_FLOAT_EQ(text->getValue(), 0.25f) << b;
    }
    EXPECT_EQ(bench.listener.kinds(), "MBVEMBVE");
}

// ---- real font ----------------------------------------------------------------------------------
TEST(ValueTextRealFont, PixelsStayInsideTheBox)
{
    // Real glyphs are needed here, as the fixed metrics produce calls and no pixels.
    REQUIRE_REAL_FONT();
    ControlBench bench;
    // Takes the place of the bench's fixed drawer until the end of the test. Being declared after
    // the bench, it is undone before the bench is destroyed.
    ScopedTextDrawer real(nullptr);
    bench.editor.setText(kTag, "12.5 dB");
    for (int alignment : {0, 1, 2}) {
        auto* text = bench.attach(new CTTText(CRect(10, 10, 90, 30), &bench.listener, kTag, &bench.editor,
            realFont(), 1, 0.1, 0, alignment, 12, int(0xFF8BAFC6u), false, int(0xFF4CA0DFu), 0, true));
        PixelCanvas canvas(100, 40);
        text->draw(&canvas.context());
        // A minimum of ink is required because a blank canvas would also have none outside the
        // box.
        EXPECT_GT(canvas.inkInside(CRect(10, 10, 90, 30)), 20) << alignment;
        EXPECT_EQ(canvas.inkOutside(CRect(10, 10, 90, 30)), 0) << alignment;
        // Removed each time, so the next alignment is tested without the earlier control in the
        // frame.
        bench.frame->removeView(text);
    }
}

} // namespace

// Text buttons, kick buttons, flat buttons and the GUI-mode button: clicks and wheel steps as
// listener logs, faces as text-drawer calls, bitmap sources and layer pixels.
#include <functional>
#include <memory>

#include "Buttons.h"
#include "ControlHarness.h"
#include "ValueText.h"

using namespace controltest;

namespace {

// Drives each button through a ControlBench, which delivers clicks, moves and wheel steps, and
// then reads back what the button told its listener and what it drew. In the listener logs B, V
// and E stand for the begin, value and end of an edit, and kinds() leaves the values out. Faces
// are checked through the recorded text calls, the bitmap operations or the pixels of a layer.
// Those logs grow until cleared, so tests that draw more than once clear them or count on the
// order of calls. Most controls sit in kBox, 80 wide and 20 high, so a click at (20, 20) lands
// inside.
const CRect kBox(10, 10, 90, 30);

using Maker = std::function<CTextValueButton*(CControlListener*)>;

// Pairs a class name for failure messages with a function that builds the button. The listener is
// a parameter so that the same classes can also be built with none.
struct Family {
    const char* name;
    Maker make;
};

// Buttons that must toggle alike although their constructors differ. All are handled through
// CTextValueButton pointers, and a class added here runs through every test that loops over the
// list.
std::vector<Family> toggleFamily()
{
    return {
        {"CTextValueButton",
            [](CControlListener* l) {
                return new CTextValueButton(kBox, l, 7, "OFF", "ON", fakeFont(), false, 0, 1, 0xFF8BAFC6u, true,
                    false, 0xFF808080u);
            }},
        {"nLinkIconButton",
            [](CControlListener* l) { return new nLinkIconButton(kBox, l, 7, fakeFont(), 0xFF8BAFC6u, 0xFF808080u); }},
        {"SCListenButton", [](CControlListener* l) { return new SCListenButton(kBox, l, 7, fakeFont()); }},
        {"CDashSeparatedTextValueButton",
            [](CControlListener* l) {
                return new CDashSeparatedTextValueButton(kBox, l, 7, fakeFont(), "Map", 11, "A", "B", false,
                    0xFF8BAFC6u, 0xFF808080u, true, 0);
            }},
    };
}

TEST(TextButtons, EveryClickIsReportedEvenWithoutADrawBetween)
{
    // Two quick clicks with no frame drawn between them: the second returns to the value last
    // drawn and must still reach the listener, or the plug-in stays at 1 while the button shows 0.
    for (const Family& f : toggleFamily()) {
        ControlBench bench;
        CTextValueButton* button = bench.attach(f.make(&bench.listener));
        // Clearing the dirty flag stands in for a finished draw at value 0. The second click then
        // goes back to exactly that value, which a comparison with the last drawn value would take
        // for no change.
        button->setDirty(false);
        bench.down(20, 20, kLButton);
        bench.down(20, 20, kLButton);
        EXPECT_EQ(bench.listener.script(), "B V1 E B V0 E") << f.name;
        EXPECT_FLOAT_EQ(button->getValue(), 0) << f.name;
        // The middle button is passed on as not handled, so the parent may still use it.
        EXPECT_EQ(bench.down(20, 20, kMButton), kMouseEventNotHandled) << f.name;
    }
}

TEST(TextButtons, WheelTogglesOncePerStepAsADeferredEdit)
{
    for (const Family& f : toggleFamily()) {
        ControlBench bench;
        CTextValueButton* button = bench.attach(f.make(&bench.listener));
        // The size of the step does not count: 7.5 toggles once, from 0 to 1, just as a step of 1
        // would.
        EXPECT_TRUE(bench.wheel(20, 20, 7.5f));
        EXPECT_FLOAT_EQ(button->getValue(), 1) << f.name;
        // The edit of a wheel step is closed only when the burst ends, so the full begin, value
        // and end can be expected only after this call.
        bench.endWheelBurst();
        EXPECT_EQ(bench.listener.kinds(), "BVE") << f.name;
    }
}

TEST(TextButtons, DisabledIgnoresClicksAndWheel)
{
    for (const Family& f : toggleFamily()) {
        ControlBench bench;
        CTextValueButton* button = bench.attach(f.make(&bench.listener));
        button->setDisabled(true);
        // A disabled button still consumes the click but asks for no move or up events, while the
        // wheel step is left unhandled.
        EXPECT_EQ(bench.down(20, 20, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents) << f.name;
        EXPECT_FALSE(bench.wheel(20, 20, 1)) << f.name;
        EXPECT_FLOAT_EQ(button->getValue(), 0) << f.name;
        EXPECT_TRUE(bench.listener.events().empty()) << f.name;
    }
}

TEST(TextButtons, NoListenerIsNeverCalled)
{
    for (const Family& f : toggleFamily()) {
        ControlBench bench;
        // Both input paths have to cope with a null listener. The click takes the value to 1 and
        // the wheel step takes it back to 0, so the final 0 shows that both still worked.
        CTextValueButton* button = bench.attach(f.make(nullptr));
        bench.down(20, 20, kLButton);
        bench.wheel(20, 20, 1);
        EXPECT_FLOAT_EQ(button->getValue(), 0) << f.name;  // toggled twice
    }
}

TEST(TextButtons, RestoreModeRemembersTheValue)
{
    ControlBench bench;
    auto* button = bench.attach(new CTextValueButton(kBox, &bench.listener, 7, "M", nullptr, fakeFont(), false, 0, 1,
        0xFF8BAFC6u, true, true, 0xFF808080u));
    button->setValue(0.6f);
    // The steps run on one button, and each depends on the value remembered before it. From 0.6 a
    // click goes to 0 and the next returns to 0.6; with Alt the button goes to 1 instead and then
    // back to 0.6.
    const struct {
        CButtonState buttons;
        float expected;
    } steps[] = {{kLButton, 0}, {kLButton, 0.6f}, {kLButton | kAlt, 1}, {kLButton | kAlt, 0.6f}};
    for (const auto& s : steps) {
        bench.down(20, 20, s.buttons);
        EXPECT_FLOAT_EQ(button->getValue(), s.expected);
    }
    EXPECT_EQ(bench.listener.values(), std::vector<float>({0, 0.6f, 1, 0.6f}));
}

TEST(TextButtons, FaceTextAndColourByState)
{
    struct Case {
        const char* onText;
        bool twoColours, dim;
        float value;
        bool disabled, learned, linked;
        const char* text;
        uint32_t colour;
    };
    // The rows also fix which state wins: disabled beats MIDI learned, learned beats linked, and
    // linked beats the plain colours. With all three set the face is 0x8B3A0F; without disabled it
    // is the learned 0x489660, which has a darker shade when off.
    const Case cases[] = {
        {nullptr, true, false, 0, false, false, false, "OFF", 0xFF808080u},
        {nullptr, true, false, 1, false, false, false, "OFF", 0xFF8BAFC6u},  // no onText: offText in both states
        {"ON", true, false, 1, false, false, false, "ON", 0xFF8BAFC6u},
        {"ON", false, false, 0, false, false, false, "OFF", 0xFF8BAFC6u},  // one colour
        {"ON", true, true, 0, false, false, false, "OFF", 0x848484u},      // dimmed when off
        {"ON", true, false, 0, false, true, true, "OFF", 0x2F613Eu},
        {"ON", true, false, 1, false, true, true, "ON", 0x489660u},
        {"ON", true, false, 1, false, false, true, "ON", 0x858132u},
        {"ON", true, false, 1, true, true, true, "ON", 0x8B3A0Fu},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        // The 4 is the inset and the 2 the horizontal alignment. The inset shifts both edges, 10
        // to 14 and 90 to 94, so the text box keeps its width of 80 and reaches past the button.
        auto* button = bench.attach(new CTextValueButton(kBox, &bench.listener, 7, "OFF", c.onText, fakeFont(), c.dim,
            4, 2, 0xFF8BAFC6u, c.twoColours, false, 0xFF808080u));
        button->setValue(c.value);
        button->setDisabled(c.disabled);
        button->setMIDILearned(c.learned);
        button->setLinked(c.linked);
        bench.record(button);
        const auto calls = bench.text.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, c.text);
        EXPECT_EQ(calls[0].colour, c.colour) << c.text << " " << c.value;
        EXPECT_EQ(calls[0].rect, CRect(14, 10, 94, 30));  // moved right by the inset
        EXPECT_EQ(calls[0].size, 11);
        EXPECT_EQ(calls[0].hAlign, 2);
    }
}

TEST(TextButtons, KickButtonSendsOneAndZeroOnRelease)
{
    struct Case {
        double releaseX;
        const char* script;
    };
    // The press only opens the edit, although the button already shows 1. The 1 is sent on release
    // and only if the pointer is still inside; at x = 200, beyond the right edge at 90, the
    // listener gets just the closing 0.
    const Case cases[] = {{20, "B V1 V0 E"}, {200, "B V0 E"}};
    for (const Case& c : cases) {
        ControlBench bench;
        auto* kick = bench.attach(new CTextValueKickButton(kBox, &bench.listener, 8, "GO", nullptr, fakeFont(), 1));
        EXPECT_EQ(bench.down(20, 20, kLButton), kMouseEventHandled);
        EXPECT_FLOAT_EQ(kick->getValue(), 1);
        EXPECT_EQ(kick->shownColour(), 0xA68557u);
        bench.move(c.releaseX, 20, kLButton);
        bench.up(c.releaseX, 20, kLButton);
        EXPECT_EQ(bench.listener.script(), c.script);
        EXPECT_FLOAT_EQ(kick->getValue(), 0);
        EXPECT_EQ(kick->shownColour(), 0x848484u);
    }
}

TEST(TextButtons, DashSeparatedPiecesInBothLayouts)
{
    struct Case {
        int layout;
        float value;
        bool colon;
        std::vector<std::string> texts;
        std::vector<float> lefts;
        std::vector<uint32_t> colours;
    };
    // A is the strong colour, used for the label and the chosen text; B is for the separator and
    // the other text. Value 0 chooses "12" and value 1 chooses "19".
    const uint32_t A = 0xFF8BAFC6u, B = 0xFF808080u;
    // size 10: 5 units a character. Layout 2 draws from the right edge at 90.
    const Case cases[] = {
        {0, 0, true, {"Map", "12", " : ", "19"}, {10, 25, 35, 50}, {A, A, B, B}},
        {0, 1, false, {"Map", "12", " - ", "19"}, {10, 25, 35, 50}, {A, B, B, A}},
        {2, 0, true, {"19", " : ", "12", "Map"}, {80, 65, 55, 40}, {B, B, A, A}},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* button = bench.attach(new CDashSeparatedTextValueButton(kBox, &bench.listener, 7, fakeFont(), "Map", 10,
            "12", "19", false, A, B, c.colon, c.layout));
        button->setValue(c.value);
        bench.record(button);
        const auto calls = bench.text.calls();
        ASSERT_EQ(calls.size(), c.texts.size()) << c.layout;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].text, c.texts[i]);
            // Layout 0 adds widths from the left: "Map" is 15 wide, so "12" starts at 25, the
            // separator at 35 and "19" at 50. Layout 2 subtracts them from 90 in reverse order:
            // 80, 65, 55, 40.
            EXPECT_FLOAT_EQ(calls[i].x(), c.lefts[i]) << c.layout << " " << i;
            EXPECT_EQ(calls[i].colour, c.colours[i]) << c.layout << " " << i;
        }
    }
    ControlBench bench;
    // A null label drops its piece entirely, leaving three texts. The dim flag replaces both
    // colours passed in with fixed ones.
    auto* dimmed = bench.attach(new CDashSeparatedTextValueButton(kBox, nullptr, 7, fakeFont(), nullptr, 10, "1", "2",
        true, A, B, true, 0));
    EXPECT_EQ(dimmed->strongColour(), 0x4E9ACCu);
    EXPECT_EQ(dimmed->weakColour(), 0x848484u);
    bench.record(dimmed);
    EXPECT_EQ(bench.text.texts(), std::vector<std::string>({"1", " : ", "2"}));
    // Layout 1 draws nothing at all, not even the label. The log still holds the three texts of
    // the dimmed button, so it is cleared before this one is drawn.
    auto* odd = bench.attach(new CDashSeparatedTextValueButton(kBox, nullptr, 7, fakeFont(), "x", 10, "1", "2", false,
        A, B, true, 1));
    bench.text.clear();
    bench.record(odd);
    EXPECT_TRUE(bench.text.calls().empty());
}

TEST(TextButtons, MuteButtonDisablesItsText)
{
    ControlBench bench;
    // The text control has to exist first, because the mute button is given a pointer to it and
    // switches its disabled state.
    auto* text = bench.attach(new CTTText(CRect(100, 10, 160, 30), &bench.listener, 2, &bench.editor, fakeFont(), 1,
        0.1, 0, 1, 12, 0, false, 0, 0, true));
    auto* mute = bench.attach(new MuteButton(kBox, &bench.listener, 9, "Synth", fakeFont(), text, 1, 10));
    auto* lonely = bench.attach(new MuteButton(CRect(10, 40, 90, 60), &bench.listener, 10, "Off", fakeFont(),
        nullptr, 1, 10));
    bench.down(20, 20, kLButton);
    EXPECT_EQ(bench.listener.script(), "B V1 E");
    EXPECT_TRUE(text->isDisabled());
    // setValue must update the linked text just as a click does, or a value pushed from outside
    // would leave the text disabled while the button shows 0.
    mute->setValue(0);  // the editor's push
    EXPECT_FALSE(text->isDisabled());
    bench.down(20, 50, kLButton);  // no linked control: nothing to call
    EXPECT_FLOAT_EQ(lonely->getValue(), 1);

    struct Case {
        float value;
        bool hover;
        const char* text;
        uint32_t colour;
    };
    const Case cases[] = {{1, false, "Synth", 0x404040u}, {0, true, "MUTE", 0x404040u}, {0, false, "Synth", 0x848484u}};
    for (const Case& c : cases) {
        mute->setValue(c.value);
        CPoint p(20, 20);
        // One button serves all cases, so the hover state carries over. The last case expects the
        // plain label and gets it only because the exit event undoes the hover of the case before.
        if (c.hover)
            mute->onMouseEntered(p, 0);
        else
            mute->onMouseExited(p, 0);
        bench.text.clear();
        bench.record(mute);
        ASSERT_EQ(bench.text.calls().size(), 1u);
        EXPECT_EQ(bench.text.calls()[0].text, c.text);
        EXPECT_EQ(bench.text.calls()[0].colour, c.colour);
        EXPECT_EQ(bench.text.calls()[0].size, 10);
    }
}

TEST(TextButtons, ListenSelectorWrapsBothWays)
{
    struct Case {
        float start;
        CButtonState buttons;
        float expected;
    };
    // The values run in a ring of three. A left click steps up, so 2 wraps to 0; a right click, or
    // a left click with kApple, steps down, so 0 wraps to 2.
    const Case cases[] = {{0, kRButton, 2}, {2, kLButton, 0}, {1, kLButton, 2}, {1, kLButton | kApple, 0}};
    for (const Case& c : cases) {
        ControlBench bench;
        auto* selector = bench.attach(new nSCListenSelector(kBox, &bench.listener, 11, fakeFont()));
        selector->setValue(c.start);
        bench.down(20, 20, c.buttons);
        EXPECT_FLOAT_EQ(selector->getValue(), c.expected) << c.start << " " << c.buttons;
        bench.text.clear();
        bench.record(selector);
        EXPECT_EQ(bench.text.calls().at(0).text, nSCListenSelector::glyphFor(c.expected));
        EXPECT_EQ(bench.text.calls().at(0).colour, 0xA68557u);
    }
    // glyphFor also has a glyph for 4, a value outside the ring that the clicks above move
    // through.
    EXPECT_STREQ(nSCListenSelector::glyphFor(4), "\xC5\x86");
}

TEST(KickButtons, BitmapSourceByPressAndLook)
{
    // The bitmap stacks its images from top to bottom: released at row 0, pressed at 20, and the
    // one for a switched-off look at 40. The drawn rectangle takes the bitmap's width, 10 + 60 =
    // 70, not the control's right edge at 90.
    struct Case {
        bool look, pressed;
        CPoint source;
        CRect rect;
    };
    // One image 20 high; the bitmap is 60 wide and 50 high, so the third image is cut to 10 rows.
    const Case cases[] = {
        {true, false, {0, 0}, {10, 10, 70, 30}},
        {true, true, {0, 20}, {10, 10, 70, 30}},
        {false, false, {0, 40}, {10, 10, 70, 20}},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* bitmap = new CDIB(60, 50, true);
        auto* kick = bench.attach(new nKickButton(CRect(10, 10, 90, 30), &bench.listener, 5, 20, bitmap));
        // The button keeps its own reference and draws from the bitmap later, so the test gives up
        // the one it got from new.
        bitmap->forget();
        kick->setPressedLook(c.look);
        kick->setValue(c.pressed ? 1 : 0);
        auto context = bench.record(kick);
        const auto ops = context->opsOfKind("bitmap");
        ASSERT_EQ(ops.size(), 1u);
        ASSERT_EQ(ops[0].points.size(), 1u);
        EXPECT_EQ(ops[0].points[0], c.source);
        EXPECT_EQ(ops[0].rect, c.rect);
    }
    ControlBench bench;
    // Without a bitmap the button draws nothing, but clicks are reported as usual.
    auto* kick = bench.attach(new nKickButton(kBox, &bench.listener, 5, 20, nullptr));
    bench.down(20, 20, kLButton);
    bench.up(20, 20, kLButton);
    EXPECT_EQ(bench.listener.script(), "B V1 V0 E");
    EXPECT_TRUE(bench.record(kick)->ops.empty());
}

TEST(KickButtons, TextFaceMovesDownWhilePressed)
{
    ControlBench bench;
    auto* kick = bench.attach(new nTTKickButton(kBox, &bench.listener, 5, fakeFont(), "Import", 11, 0xFF8BAFC6u,
        0xFF808080u, 1));
    bench.record(kick);
    // No release follows, so the next draw sees the button held down. The last constructor
    // argument, 1, is the number of pixels the text then moves down: top 10 becomes 11 and bottom
    // 30 becomes 31.
    bench.down(20, 20, kLButton);
    bench.record(kick);
    const auto calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rect, kBox);
    EXPECT_EQ(calls[1].rect, CRect(10, 11, 90, 31));
    EXPECT_EQ(calls[1].colour, 0xFF8BAFC6u);
    // Switching the look off while the button is still held brings the second colour and also
    // takes back the downward shift.
    kick->setPressedLook(false);
    bench.text.clear();
    bench.record(kick);
    EXPECT_EQ(bench.text.calls()[0].colour, 0xFF808080u);
    EXPECT_EQ(bench.text.calls()[0].rect, kBox);
}

// The editor switches undo and redo off by their mouse flag while there is nothing to undo; the
// face must show it, or the window offers an undo that does nothing.
TEST(KickButtons, ASwitchedOffTextFaceShowsThePlainColour)
{
    ControlBench bench;
    auto* kick = bench.attach(new nTTKickButton(kBox, &bench.listener, 508, fakeFont(), "U", 11, 0xFF8BAFC6u,
        0xFF4A4A4Au, 1));
    // Only the mouse flag changes between the two draws, not the value, so the face has to read
    // the flag each time it is drawn.
    kick->setMouseEnabled(false);
    bench.record(kick);
    kick->setMouseEnabled(true);
    bench.record(kick);
    const auto calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].colour, 0xFF4A4A4Au);
    EXPECT_EQ(calls[1].colour, 0xFF8BAFC6u);
}

TEST(FlatButtons, LayersFollowTheSizeAndTheLabelTheState)
{
    ControlBench bench;
    auto* flat = bench.attach(new FlatButton(CRect(0, 0, 20, 10), &bench.listener, 4, "M", fakeFont()));
    // Apart from its place this button differs from the first only in its label, yet its on layer
    // has another colour: the label "S" selects it.
    auto* solo = bench.attach(new FlatButton(CRect(0, 20, 20, 30), &bench.listener, 4, "S", fakeFont()));
    PixelCanvas canvas(40, 40);
    // The layers are built by drawing, so both buttons are drawn before getLayer is asked for
    // pixels.
    flat->draw(&canvas.context());
    solo->draw(&canvas.context());
    ASSERT_NE(flat->getLayer(false), nullptr);
    EXPECT_EQ(flat->getLayer(false)->getPixel(5, 5), 0xFF2D231Bu);
    EXPECT_EQ(flat->getLayer(true)->getPixel(5, 5), 0xFF78330Du);
    EXPECT_EQ(solo->getLayer(true)->getPixel(5, 5), 0xFF16542Bu);
    const uint32_t corner = flat->getLayer(false)->getPixel(0, 0);
    // The corner is softened by scaling alpha and colour alike by 189/256, which keeps the pixel
    // premultiplied: alpha 255 becomes 188 and red 0x2D, or 45, becomes 33.
    EXPECT_EQ(corner, uint32_t(0xFF * 189 >> 8) << 24 | uint32_t(0x2D * 189 >> 8) << 16 | uint32_t(0x23 * 189 >> 8) << 8
        | uint32_t(0x1B * 189 >> 8));
    EXPECT_EQ(canvas.at(5, 5), 0xFF2D231Bu);
    const auto calls = bench.text.calls();
    // The label box ends one row above the button's bottom edge, at 9 instead of 10.
    EXPECT_EQ(calls.at(0).rect, CRect(0, 0, 20, 9));
    EXPECT_EQ(calls.at(0).glow, 1);
    EXPECT_EQ(calls.at(0).colour, 0x534B3Au);

    bench.down(5, 5, kLButton);
    bench.up(5, 5, kLButton);
    EXPECT_EQ(bench.listener.script(), "B V1 E");
    EXPECT_EQ(flat->labelColour(), 0xCFC7B7u);
    // The learned colour takes precedence over the on colour, which the click has just set.
    flat->setMIDILearned(true);
    EXPECT_EQ(flat->labelColour(), 0x489660u);

    // A resize from the main thread: the next draw makes layers of the new size.
    flat->setViewSize(CRect(0, 0, 30, 12));
    flat->draw(&canvas.context());
    EXPECT_EQ(flat->getLayer(true)->getWidth(), 30);
    EXPECT_EQ(flat->getLayer(true)->getHeight(), 12);

    // Disabling also clears the mouse flag, so code that asks getMouseEnabled sees this button as
    // switched off.
    flat->setDisabled(true);
    EXPECT_FALSE(flat->getMouseEnabled());
}

TEST(FlatButtons, RoundedVariantAndItsMissingFace)
{
    ControlBench bench;
    auto* faced = bench.attach(new FlatButton2(CRect(0, 0, 20, 10), &bench.listener, 4, "A", fakeFont(), 0x0000FF));
    // A fill of -1 means no face: drawing it issues no bitmap operation, while a real colour gives
    // exactly one.
    auto* bare = bench.attach(new FlatButton2(CRect(0, 20, 20, 30), &bench.listener, 4, "B", fakeFont(), -1));
    auto context = bench.record(faced);
    EXPECT_EQ(context->opsOfKind("bitmap").size(), 1u);
    ASSERT_NE(faced->getLayer(true), nullptr);
    EXPECT_EQ(faced->getLayer(true)->getPixel(10, 5), 0xFFFF0000u);  // red fill, read with red in bits 0-7
    EXPECT_EQ(bench.text.calls().at(0).glow, 0);
    EXPECT_EQ(bench.text.calls().at(0).colour, 0x555555u);
    context = bench.record(bare);
    EXPECT_TRUE(context->opsOfKind("bitmap").empty());
    bare->setValue(1);
    EXPECT_EQ(bare->labelColour2(), 0u);
}

TEST(GUIModeButton, HalvesMapTheFourModes)
{
    struct Case {
        float value;
        double x;  // 0..80 wide at 10
        float expected;
    };
    // The box runs from 10 to 90, so x = 20 lies in the left half and x = 70 in the right. Left
    // turns v into 3 - v, and right moves two modes on, wrapping at 4: 3 becomes 1. A second click
    // on the same half therefore returns to the old mode.
    const Case cases[] = {
        {0, 20, 3}, {1, 20, 2}, {2, 20, 1}, {3, 20, 0},
        {0, 70, 2}, {1, 70, 3}, {2, 70, 0}, {3, 70, 1},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* mode = bench.attach(new nGUIModeButton(kBox, &bench.listener, 530, 531, 20, nullptr));
        mode->setValue(c.value);
        bench.down(c.x, 20, kLButton);
        EXPECT_FLOAT_EQ(mode->getValue(), c.expected) << c.value << " " << c.x;
        EXPECT_EQ(bench.listener.kinds(), "BVE");
    }
}

TEST(GUIModeButton, TagUpdatesAndValuesOutsideTheModes)
{
    ControlBench bench;
    auto* mode = bench.attach(new nGUIModeButton(kBox, &bench.listener, 530, 531, 20, nullptr));
    // Value 4 is no mode but a state of its own: a click then sends a single event with the second
    // tag, 531, in place of a begin, value and end.
    mode->setValue(4);
    bench.down(20, 20, kLButton);
    ASSERT_EQ(bench.listener.events().size(), 1u);
    EXPECT_EQ(bench.listener.events()[0].tag, 531);
    bench.listener.clear();
    mode->setValue(1);
    // An Alt click reports under the first tag, 530, and leaves the mode at 1.
    bench.down(20, 20, kLButton | kAlt);
    EXPECT_EQ(bench.listener.events().at(0).tag, 530);
    EXPECT_FLOAT_EQ(mode->getValue(), 1);
    bench.listener.clear();
    // Values below 0, above 4 or between whole numbers match no state. The click is consumed, but
    // the value stays and the listener hears nothing.
    for (float odd : {-1.0f, 2.5f, 5.0f, 100.0f}) {
        mode->setValue(odd);
        EXPECT_EQ(bench.down(20, 20, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_FLOAT_EQ(mode->getValue(), odd);
    }
    EXPECT_TRUE(bench.listener.events().empty());
    // At 20 rows an image, 100 rows hold five images. The value picks the row, so mode 3 is drawn
    // from 3 * 20 = 60.
    auto* bitmap = new CDIB(80, 100, true);
    mode->setBackground(bitmap);
    bitmap->forget();
    mode->setValue(3);
    auto context = bench.record(mode);
    EXPECT_EQ(context->opsOfKind("bitmap").at(0).points.at(0), CPoint(0, 60));
}

} // namespace

// The bench itself: the listener's log, the fixed text metrics, the fake editor and the pixel
// canvas behave as the control tests rely on.
#include "ControlHarness.h"

using namespace controltest;

namespace {

// A control that runs a whole gesture inside the press, so the listener's log can be checked
// without any drag logic.
class Probe : public CControl {
public:
    using CControl::CControl;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState& buttons) override
    {
        // The value has to be set before the listener is told, since the logged V1 carries it, and
        // both must lie between begin and end to give "BVE".
        beginEdit();
        setValue(1);
        listener->valueChanged(this);
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
};

TEST(ControlHarness, ListenerLogsGesturesAndValuesInOrder)
{
    ControlBench bench;
    auto* probe = bench.attach(new Probe(CRect(10, 10, 50, 30), &bench.listener, 7));
    EXPECT_EQ(bench.down(20, 20, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(bench.listener.kinds(), "BVE");
    EXPECT_EQ(bench.listener.script(), "B V1 E");
    EXPECT_EQ(bench.listener.events()[1].tag, 7);
    EXPECT_TRUE(bench.listener.waitForEnds(1, std::chrono::milliseconds(1)));
    // Just one end has been logged, so waiting for a second must run out after the millisecond and
    // report false.
    EXPECT_FALSE(bench.listener.waitForEnds(2, std::chrono::milliseconds(1)));
    EXPECT_EQ(bench.frame->getFocusView(), probe);
}

TEST(ControlHarness, FixedMetricsCountCharactersNotBytes)
{
    FixedTextDrawer text;
    // A character is half the font size wide, so three at size 10 make 15. The four bytes of the
    // next text are two characters and make 10.
    EXPECT_FLOAT_EQ(text.widthOf("abc", 10), 15.f);
    EXPECT_FLOAT_EQ(text.widthOf("\xD0\x96\xD0\x96", 10), 10.f);  // two Cyrillic letters
    ScopedTextDrawer scope(&text);
    EXPECT_FLOAT_EQ(controlTextWidth(fakeFont(), "abcd", 12), 24.f);
    CRecordingDrawContext context(CRect(0, 0, 100, 100));
    // Alignment 2 is to the right: the text is 10 wide in a box of 40, so it starts at 30.
    EXPECT_FLOAT_EQ(controlDrawText(&context, CRect(0, 0, 40, 10), fakeFont(), "ab", 2, true, 10, 0, 0x123456, nullptr),
        10.f);
    ASSERT_EQ(text.calls().size(), 1u);
    EXPECT_FLOAT_EQ(text.calls()[0].x(), 30.f);
}

TEST(ControlHarness, FakeEditorServesBoundedTexts)
{
    FakeEditor editor;
    editor.setText(3, "12.5 dB");
    editor.setTagValue(4, 0.25f);
    char text[6];
    editor.getDisplayText(3, text, sizeof text, 0, -1);
    // Six bytes hold five characters and the terminator, so the text is cut after the space.
    EXPECT_STREQ(text, "12.5 ");
    editor.getDisplayText(4, text, sizeof text, 0, -1);
    EXPECT_STREQ(text, "0.25");
    editor.setValueFromText(3, "0.75 dB");
    EXPECT_FLOAT_EQ(editor.getTagValue(3), 0.75f);
    // Only the two calls for a display text are counted, not the setting of a value from text.
    ASSERT_EQ(editor.requests().size(), 2u);
    EXPECT_EQ(editor.requests()[0].size, sizeof text);
}

TEST(ControlHarness, PixelCanvasFindsInk)
{
    PixelCanvas canvas(20, 20);
    canvas.context().setFillColor(CColor(0xFF0000FFu));
    canvas.context().drawRect(CRect(5, 6, 9, 8), kDrawFilled);
    EXPECT_EQ(canvas.inkBounds(), CRect(5, 6, 9, 8));
    // The right and bottom edges are exclusive: 4 columns by 2 rows make 8 pixels.
    EXPECT_EQ(canvas.inkInside(CRect(5, 6, 9, 8)), 8);
    EXPECT_EQ(canvas.inkOutside(CRect(5, 6, 9, 8)), 0);
}

} // namespace

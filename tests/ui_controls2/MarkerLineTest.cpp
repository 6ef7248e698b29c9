// The marker line's place on both contexts and the movie button's modifier clicks.
#include "ControlHarness.h"
#include "MarkerLine.h"

using namespace controltest;

namespace {

TEST(VerticalMarker, SitsOnItsLeftEdgeOrHalfAPointRightAtBackingScaleTwo)
{
    nVerticalMarker marker(CRect(40, 10, 42, 90));
    EXPECT_FALSE(marker.getMouseEnabled());
    EXPECT_EQ(marker.getTag(), 0);
    // The box's left edge is 40. At backing scale 2 half a point is one device pixel, so the
    // expected x becomes 40.5. At scale 1 both kinds of context keep 40.
    struct Case {
        float backing;
        bool gl;
        double x;
    } cases[] = {{1, false, 40}, {1, true, 40}, {2, true, 40.5}};
    for (const Case& c : cases) {
        // Both contexts are built on each pass, but the backing factor reaches just the OpenGL
        // one. The recorded rectangle has left equal to right, which makes the line exactly
        // vertical.
        FakeGLContext gl(CRect(0, 0, 100, 100), 1, c.backing);
        CRecordingDrawContext plain(CRect(0, 0, 100, 100));
        CRecordingDrawContext& context = c.gl ? gl : plain;
        marker.draw(&context);
        const auto lines = context.opsOfKind("line");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rect, CRect(c.x, 10, c.x, 90));
        EXPECT_EQ(lines[0].frameColour.value, 0xff0c214au);
    }
}

TEST(MovieButton3, OptionClicksToggleAndAreRemembered)
{
    ControlBench bench;
    auto* button = bench.attach(new CMovieButton3(CRect(0, 0, 20, 20), &bench.listener, 8, 20, nullptr));
    // The log's M number is the sum of the button bits: left 2 plus option 64 gives the M66
    // expected below.
    bench.click(10, 10, kLButton | kAlt);
    EXPECT_EQ(button->getValue(), 1.f);
    EXPECT_TRUE(button->wasOptionClicked());
    // A plain click flips the value back and also clears the remembered option flag, so the flag
    // describes the latest click and not the button's state.
    bench.click(10, 10, kLButton);
    EXPECT_EQ(button->getValue(), 0.f);
    EXPECT_FALSE(button->wasOptionClicked());
    // The option click was offered to the listener first (it declined), then toggled.
    EXPECT_EQ(bench.listener.script(), "M66 B V1 E B V0 E");
}

TEST(MovieButton3, RightAndCommandClicksGoToTheListenerWithoutAChange)
{
    // The command key counts together with the left button (2 + 128 = M130). Alone it is not a
    // click, so the answer is "not implemented" and the log stays empty.
    struct Case {
        CButtonState buttons;
        CMouseEventResult answer;
        const char* log;
    } cases[] = {
        {kRButton, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "M8"},
        {kLButton | kApple, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "M130"},
        {kApple, kMouseEventNotImplemented, ""},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        CMovieButton3 button(CRect(0, 0, 20, 20), &bench.listener, 8, 20, nullptr);
        CPoint where(10, 10);
        EXPECT_EQ(button.onMouseDown(where, c.buttons), c.answer);
        EXPECT_EQ(button.getValue(), 0.f);
        EXPECT_EQ(bench.listener.script(), c.log);
    }
    // Without a listener the right click is still answered as handled.
    CMovieButton3 alone(CRect(0, 0, 20, 20), nullptr, 8, 20, nullptr);
    CPoint where(10, 10);
    EXPECT_EQ(alone.onMouseDown(where, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
}

} // namespace

// Faders: the drag arithmetic (detent, snapping, fine), clicks that must not move, right-button
// drags, wheel stepping, the handle drawn at the pushed value, and the line faders' layers.
#include <thread>

#include "CDIB.h"
#include "ControlHarness.h"
#include "Faders.h"

using namespace controltest;

namespace {

// A horizontal fader 120 wide at (100, 100): the full travel is 120 points.
struct FaderBench : ControlBench {
    explicit FaderBench(const CRect& frameSize = CRect(0, 0, 480, 370)) : ControlBench(frameSize) {}
    // Without a handle bitmap the travel is the whole width of 120, so a move of 12 points is 0.1
    // of the range in the tests that use this fader without a detent.
    nFader* make(bool detent = false, const char* markers = nullptr, bool snapInverted = false)
    {
        return attach(new nFaderH(CRect(100, 100, 220, 110), &listener, 1, markers, nullptr, 9, detent, true,
            snapInverted, nullptr));
    }
    // A press at x, moves to each x in turn, a release at the last.
    void drag(double x, std::vector<double> xs, CButtonState buttons = kLButton)
    {
        // The same buttons go with the press, the moves and the release, because a modifier that
        // changes during a drag moves the drag's origin. An empty list of moves gives a plain
        // click, released where it was pressed.
        down(x, 105, buttons);
        for (double to : xs)
            move(to, 105, buttons);
        up(xs.empty() ? x : xs.back(), 105, buttons);
    }
};

TEST(Markers, ParsedSortedAndTolerant)
{
    // Empty entries are skipped rather than read as 0, and the result is sorted whatever the order
    // given. Text that is not a number is kept and reads as 0, so "x" gives one marker at the
    // start.
    EXPECT_EQ(parseMarkerList("0.5,,0,1"), std::vector<float>({0, 0.5f, 1}));
    EXPECT_EQ(parseMarkerList(",0.75,0.25,"), std::vector<float>({0.25f, 0.75f}));
    EXPECT_EQ(parseMarkerList("x"), std::vector<float>({0}));
    EXPECT_TRUE(parseMarkerList(nullptr).empty());
    EXPECT_TRUE(parseMarkerList("").empty());
}

TEST(Fader, APlainClickNeverMovesIt)
{
    for (bool detent : {false, true})
        for (float start : {0.0f, 0.1f, 0.3f, 0.5f, 0.62f, 0.8f, 1.0f}) {
            // A new bench for each start value keeps the listener's log down to one click, so the
            // kinds below can be compared whole.
            FaderBench bench;
            nFader* fader = bench.make(detent);
            fader->setValue(start);
            // The press lies at 40 of 120, about 0.33, which is none of the start values. A fader
            // that jumped to the press would therefore fail in every round.
            bench.drag(100 + 40, {});
            EXPECT_FLOAT_EQ(fader->getValue(), start) << "detent " << detent << " at " << start;
            // The edit is opened and closed even though nothing moved, and no V may stand between
            // the two.
            EXPECT_EQ(bench.listener.kinds(), "BE") << "detent " << detent << " at " << start;
        }
}

TEST(Fader, DragsByTheMovementFromThePress)
{
    FaderBench bench;
    nFader* fader = bench.make();
    fader->setValue(0.25f);
    bench.drag(130, {160});  // 30 of 120: +0.25
    EXPECT_FLOAT_EQ(fader->getValue(), 0.5f);
    // Up counts as right: a vertical movement of 12 upwards adds 0.1.
    bench.down(130, 105, kLButton);
    // The pointer moves only in y, from 105 to 93, so the 12 points come from the vertical part
    // alone: 0.5 + 12 / 120 = 0.6.
    bench.move(130, 93, kLButton);
    bench.up(130, 93, kLButton);
    EXPECT_FLOAT_EQ(fader->getValue(), 0.6f);
    // Each of the two drags has a single move, so each logs one value between its begin and its
    // end.
    EXPECT_EQ(bench.listener.kinds(), "BVEBVE");
    // The pushed value is what draws; the drag itself did not change it.
    EXPECT_FLOAT_EQ(fader->getDisplayValue(), 0.25f);
}

TEST(Fader, DetentHoldsTheMiddle)
{
    FaderBench bench;
    nFader* fader = bench.make(true);
    fader->setValue(0);
    // The drag span is 120 / 1.2 = 100 points per raw unit.
    struct Step {
        double x;
        float value;
    };
    // With the start at 0 the raw position is (x - 100) / 100. Raw 0.5 to 0.7, x from 150 to 170,
    // all give 0.5. Beyond that the width of the detent is taken off: x = 180 is raw 0.8 and gives
    // 0.6, x = 220 is raw 1.2 and gives the full 1.0.
    const Step steps[] = {{140, 0.4f}, {149, 0.49f}, {150, 0.5f}, {160, 0.5f}, {170, 0.5f}, {180, 0.6f}, {220, 1.0f}};
    bench.down(100, 105, kLButton);
    // All the steps belong to one drag, so each value is worked out from the press at 100 and not
    // from the step before.
    for (const Step& s : steps) {
        bench.move(s.x, 105, kLButton);
        EXPECT_NEAR(fader->getValue(), s.value, 1e-5) << s.x;
    }
    bench.up(220, 105, kLButton);
}

TEST(Fader, SnapsToMarkersUnlessAltSaysOtherwise)
{
    struct Case {
        bool snapInverted;
        CButtonState buttons;
        bool snaps;
    };
    // The table is an exclusive or: a drag snaps when Alt and snapInverted are both off or both
    // on, and runs freely when just one of them is on.
    const Case cases[] = {
        {false, kLButton, true}, {false, kLButton | kAlt, false}, {true, kLButton, false},
        {true, kLButton | kAlt, true}};
    for (const Case& c : cases) {
        FaderBench bench;
        // The markers are given out of order on purpose, since snapping has to work on the sorted
        // list.
        nFader* fader = bench.make(false, "1,0,0.5", c.snapInverted);
        fader->setValue(0);
        bench.down(100, 105, c.buttons);
        // The free values would be about 0.083, 0.25, 0.417, 0.583 and 0.75. Two of them lie
        // exactly halfway between markers, so the check accepts any marker and does not fix which
        // neighbour wins.
        for (double x : {110.0, 130.0, 150.0, 170.0, 190.0}) {
            bench.move(x, 105, c.buttons);
            const float v = fader->getValue();
            // Exact comparison works here because 0, 0.5 and 1 have exact float values and a
            // snapped fader takes the marker's own value.
            const bool onMarker = v == 0 || v == 0.5f || v == 1;
            if (c.snaps)
                EXPECT_TRUE(onMarker) << x << " gave " << v;
            else
                EXPECT_NEAR(v, float((x - 100) / 120), 1e-5);
        }
        bench.up(190, 105, c.buttons);
    }
}

TEST(Fader, FineDragsAreSlower)
{
    FaderBench bench;
    nFader* fader = bench.make();
    fader->setValue(0.5f);
    bench.down(130, 105, kLButton | kShift);
    bench.move(160, 105, kLButton | kShift);  // 30 points: 0.25 / 10
    EXPECT_NEAR(fader->getValue(), 0.525f, 1e-6);
    // If the origin stayed at 130, the 42 points would now count as coarse and the value would
    // jump by 0.35 to 0.85. Moving it to 172 keeps 0.525, and the next 12 points add 0.1.
    bench.move(172, 105, kLButton);  // the mode changes: the origin moves here, coarse from now on
    EXPECT_NEAR(fader->getValue(), 0.525f, 1e-6);
    bench.move(184, 105, kLButton);
    EXPECT_NEAR(fader->getValue(), 0.625f, 1e-6);
    bench.up(184, 105, kLButton);
}

TEST(Fader, RightButtonAndCommandDragsMove)
{
    for (CButtonState b : {CButtonState(kRButton), CButtonState(kLButton | kApple)}) {
        FaderBench bench;
        nFader* fader = bench.make();
        fader->setValue(0.25f);
        bench.down(130, 105, b);
        // 130 is 128 + 2: the ordinary drag bit together with the one that a right-button or
        // Command press adds. The mask lets other mode bits be set without failing the test.
        EXPECT_EQ(fader->getDragMode() & 130, 130);
        bench.move(160, 105, b);
        EXPECT_FLOAT_EQ(fader->getValue(), 0.5f) << b;
        bench.up(160, 105, b);
        // The release has to clear the mode, or later moves without a press could still count as a
        // drag.
        EXPECT_EQ(fader->getDragMode(), 0);
        EXPECT_EQ(bench.listener.kinds(), "MBVE") << b;  // offered to the listener first
    }
}

TEST(Fader, DragModeCodes)
{
    // The codes are sums of bits: 2 for a drag, 16 for Shift, 64 for Alt and 128 for Command or
    // the right button. The last case is 2 + 16 + 128 = 146.
    EXPECT_EQ(nFader::dragModeFor(kLButton), 2);
    EXPECT_EQ(nFader::dragModeFor(kLButton | kShift), 18);
    EXPECT_EQ(nFader::dragModeFor(kLButton | kAlt), 66);
    EXPECT_EQ(nFader::dragModeFor(kRButton), 130);
    EXPECT_EQ(nFader::dragModeFor(kLButton | kApple | kShift), 146);
}

TEST(Fader, DoubleClickJumpsAndResetRestores)
{
    ControlBench bench;
    // Style 66 makes the fader vertical, with 0 at the bottom. The travel is 100 points from y =
    // 110 up to y = 10, so a double click at y = 85 lands at (110 - 85) / 100 = 0.25.
    auto* vertical = bench.attach(new nFader(CRect(10, 10, 30, 110), &bench.listener, 2, nullptr, nullptr, 66, false,
        true, true, nullptr));
    bench.down(20, 85, kLButton | kDoubleClick);
    EXPECT_FLOAT_EQ(vertical->getValue(), 0.25f);
    EXPECT_EQ(bench.listener.script(), "B V0.25 E");
    bench.listener.clear();
    vertical->setDefaultValue(0.75f);
    // A Control click restores the default value. It is offered to the listener first, logged as M
    // with the buttons 2 + 32 = 34, while the double click above goes straight to its edit.
    bench.down(20, 85, kLButton | kControl);
    EXPECT_FLOAT_EQ(vertical->getValue(), 0.75f);
    EXPECT_EQ(bench.listener.script(), "M34 B V0.75 E");
    EXPECT_EQ(bench.down(20, 85, kMButton), kMouseEventNotHandled);
}

TEST(Fader, WheelStepsAndMarkerSteps)
{
    FaderBench bench;
    nFader* fader = bench.make();
    fader->setValue(0.5f);
    // One wheel unit is worth 0.1, and with Shift a tenth of that, so one step back from 0.6 gives
    // 0.59.
    bench.wheel(150, 105, 1);
    EXPECT_NEAR(fader->getValue(), 0.6f, 1e-6);
    bench.wheel(150, 105, -1, kShift);
    EXPECT_NEAR(fader->getValue(), 0.59f, 1e-6);
    bench.endWheelBurst();

    struct Case {
        float start, distance, expected;
    };
    // A marker step goes to the next marker strictly beyond the value: 0.25 upwards gives 0.75,
    // not 0.25 again. At 0 and 1 the value stays, yet the wheel event still counts as handled.
    const Case cases[] = {{0.1f, 1, 0.25f}, {0.25f, 1, 0.75f}, {0.9f, 1, 1}, {1, 1, 1}, {0.8f, -1, 0.75f},
        {0.75f, -1, 0.25f}, {0.1f, -1, 0}, {0, -1, 0}};
    for (const Case& c : cases) {
        FaderBench markers;
        // The fader is made with snapping inverted, so holding Alt is what turns the wheel into
        // marker steps.
        nFader* f = markers.make(false, "0,0.25,0.75,1", true);
        f->setValue(c.start);
        EXPECT_TRUE(markers.wheel(150, 105, c.distance, kAlt));
        EXPECT_FLOAT_EQ(f->getValue(), c.expected) << c.start << " " << c.distance;
    }
    fader->setMouseEnabled(false);
    // The fader's own method is called here instead of the bench's wheel, so the refusal has to
    // come from the fader itself.
    EXPECT_FALSE(fader->onWheel(CPoint(150, 105), 1.0f, 0));
}

TEST(Fader, CursorHidesAndComesHomeAndStaysInTheFrame)
{
    FaderBench bench(CRect(0, 0, 300, 200));
    bench.services.cursor.x = 50;
    bench.services.cursor.y = 60;
    nFader* fader = bench.make();
    fader->setValue(0.25f);
    bench.down(130, 105, kLButton);
    // The frame is 300 wide, so x = 400 is outside. Taken as an ordinary move, the 270 points
    // would have pushed the fader to its end. The next move to 142 again counts from 130, which
    // gives 0.25 + 12 / 120 = 0.35.
    bench.move(400, 105, kLButton);  // outside the frame: back home, re-based
    EXPECT_FLOAT_EQ(fader->getValue(), 0.25f);
    bench.move(142, 105, kLButton);
    EXPECT_NEAR(fader->getValue(), 0.35f, 1e-6);
    bench.up(142, 105, kLButton);
    // The cursor is warped home once for the move outside and once more at the end, before it is
    // shown, so that it reappears where it vanished.
    EXPECT_EQ(bench.cursorLog(), std::vector<std::string>({"hide", "warp 50 60", "warp 50 60", "show"}));
}

TEST(Fader, DrawsTheHandleAtThePushedValue)
{
    FaderBench bench;
    auto* handle = new CDIB(10, 10, true);
    auto* learnedHandle = new CDIB(10, 10, true);
    auto* fader = bench.attach(new nFaderH(CRect(100, 100, 220, 110), &bench.listener, 1, nullptr, handle, 9, false,
        false, true, learnedHandle));
    // The test gives up its own references at once. The fader has to hold its own, since both
    // bitmaps are still drawn below.
    handle->forget();
    learnedHandle->forget();
    EXPECT_EQ(fader->getTravel(), 110);  // the handle's width off the range
    fader->setValue(0.5f);
    bench.drag(160, {172});
    const float dragged = fader->getValue();
    auto context = bench.record(fader);
    EXPECT_FLOAT_EQ(fader->getValue(), dragged);  // drawing leaves the value alone
    auto ops = context->opsOfKind("bitmap");
    ASSERT_EQ(ops.size(), 1u);
    // The pushed value 0.5 puts the handle at 100 + 0.5 * 110 = 155. The dragged value, 0.5 + 12 /
    // 110, would have put it at 167.
    EXPECT_EQ(ops[0].rect, CRect(155, 100, 165, 110));
    EXPECT_EQ(ops[0].bitmap, handle);
    fader->setMIDILearned(true);
    context = bench.record(fader);
    EXPECT_EQ(context->opsOfKind("bitmap").at(0).bitmap, learnedHandle);
}

// ---- line faders ------------------------------------------------------------------------------
constexpr uint32_t kBack = 0xFF090B0Du, kBar = 0xFF50A1DDu, kGrey = 0xFF4A4A4Au;

struct LineBench : ControlBench {
    SLineFader* make(bool bipolar = false, int32_t style = 9, const CRect& r = CRect(0, 0, 40, 10))
    {
        return attach(new SLineFader(r, &listener, 1, nullptr, kBack, style, bipolar, kBar, false));
    }
};

TEST(LineFader, BarsFillTheValuePart)
{
    LineBench bench;
    SLineFader* fader = bench.make();
    fader->setValue(0.5f);
    PixelCanvas canvas(40, 10);
    fader->draw(&canvas.context());
    for (int x = 0; x < 40; ++x) {
        // Bars stand on the even columns with background between them. A value of 0.5 covers 20 of
        // the 40 points, so bars below x = 20 take the value colour and the others are grey.
        const uint32_t expected = x % 2 ? kBack : x < 20 ? kBar : kGrey;
        EXPECT_EQ(canvas.at(x, 5), expected) << x;
    }
    EXPECT_FLOAT_EQ(fader->getValue(), 0.5f);
}

TEST(LineFader, BipolarFillsFromTheCentre)
{
    struct Case {
        float value;
        int from, to;  // value bars in [from, to)
    };
    // The value part lies between the centre at 20 and value * 40: 0.75 gives 20 to 30, 0.25 gives
    // 10 to 20. At 0.5 the part is empty and just the centre mark is coloured.
    const Case cases[] = {{0.5f, 0, 0}, {0.75f, 20, 30}, {0.25f, 10, 20}};
    for (const Case& c : cases) {
        LineBench bench;
        SLineFader* fader = bench.make(true);
        EXPECT_FLOAT_EQ(fader->getDefaultValue(), 0.5f);
        fader->setValue(c.value);
        PixelCanvas canvas(40, 10);
        fader->draw(&canvas.context());
        for (int x = 0; x < 40; x += 2) {
            const bool inPart = x >= c.from && x < c.to;
            const uint32_t expected = inPart || x == 20 ? kBar : kGrey;  // 20: the centre mark
            EXPECT_EQ(canvas.at(x, 5), expected) << c.value << " at " << x;
        }
    }
    LineBench bench;
    SLineFader* fader = bench.make();
    fader->setDefaultValue(0.3f);
    fader->setBipolar(true);
    // Saving the default again here would store the bipolar 0.5 over the 0.3, and leaving bipolar
    // mode could no longer bring the 0.3 back.
    fader->setBipolar(true);  // unchanged: the saved default stays
    fader->setBipolar(false);
    EXPECT_FLOAT_EQ(fader->getDefaultValue(), 0.3f);
}

TEST(LineFader, VerticalFillsFromTheBottom)
{
    LineBench bench;
    SLineFader* fader = bench.make(false, 66, CRect(0, 0, 10, 40));
    fader->setValue(0.25f);
    PixelCanvas canvas(10, 40);
    fader->draw(&canvas.context());
    // A value of 0.25 fills the lowest 10 of 40 rows, 30 to 39. Bars are on even rows, so 38 and
    // 30 are coloured, 28 is the first grey one above, and 39 is a gap.
    EXPECT_EQ(canvas.at(5, 38), kBar);
    EXPECT_EQ(canvas.at(5, 30), kBar);
    EXPECT_EQ(canvas.at(5, 28), kGrey);
    EXPECT_EQ(canvas.at(5, 39), kBack);
}

TEST(LineFader, MarkersAreDrawnInAnyOrderGiven)
{
    LineBench bench;
    SLineFader* fader = bench.make();
    fader->setMarkers("0.75,0.25");
    // The second call must leave the two earlier markers in place, as the bars at 10 and 30 are
    // looked for after it.
    fader->setMarkers("2");  // beyond the end: never drawn, holds nothing back
    fader->setValue(1);
    PixelCanvas canvas(40, 12, 0xFF000000u);
    fader->draw(&canvas.context());
    // The markers are looked up in the back layer itself, because at value 1 the canvas shows the
    // value part along the whole length.
    const CDIB* back = fader->getBackLayer();
    ASSERT_NE(back, nullptr);
    // Marker bars 3 pixels wide centred at p + 0.5 for the slots p = 10 and 30.
    for (int x : {9, 10, 11, 29, 30, 31})
        EXPECT_EQ(back->getPixel(x, 5), 0xFF4A210Cu) << x;
    EXPECT_EQ(back->getPixel(12, 5), kGrey);
}

TEST(LineFader, DisabledIgnoresInputAndDrawsGrey)
{
    LineBench bench;
    SLineFader* fader = bench.make();
    fader->setValue(1);
    fader->setDisabled(true);
    // The press is swallowed and asks for no moves or release, while the wheel is reported as not
    // handled. Neither may reach the listener.
    EXPECT_EQ(bench.down(10, 5, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(bench.wheel(10, 5, 1));
    EXPECT_TRUE(bench.listener.events().empty());
    PixelCanvas canvas(40, 10);
    fader->draw(&canvas.context());
    EXPECT_EQ(canvas.at(0, 5), 0xFF808080u);
    fader->setDisabled(false);
    fader->setLinked(true);
    fader->draw(&canvas.context());
    EXPECT_EQ(canvas.at(0, 5), 0xFF858132u);
    // Linked is still set here, so the colour also shows that learned takes precedence over
    // linked. Each change of state must show at the next draw, without a new value.
    fader->setMIDILearned(true);
    fader->draw(&canvas.context());
    EXPECT_EQ(canvas.at(0, 5), 0xFF609648u);
}

TEST(LineFader, AResizeTakesEffectAtTheNextFrame)
{
    LineBench bench;
    SLineFader* fader = bench.make();
    PixelCanvas canvas(80, 20);
    fader->draw(&canvas.context());
    ASSERT_EQ(fader->getValueLayer()->getWidth(), 40);
    fader->setViewSize(CRect(0, 0, 80, 20));
    // The rectangle lies well away from the fader, so the true result can only come from the
    // pending resize. The travel is up to date after this call, the layers after the next draw,
    // and then nothing is left to report.
    EXPECT_TRUE(fader->checkUpdate(CRect(200, 200, 201, 201)));
    EXPECT_EQ(fader->getTravel(), 80);
    fader->draw(&canvas.context());
    EXPECT_EQ(fader->getValueLayer()->getWidth(), 80);
    EXPECT_EQ(fader->getValueLayer()->getHeight(), 20);
    EXPECT_FALSE(fader->checkUpdate(CRect(200, 200, 201, 201)));
}

TEST(LineFader, BaseFaderRendersByteClearedLayers)
{
    ControlBench bench;
    // Set before the fader exists, so that its layers start out with this pixel. The gaps between
    // the bars keep it in the value layer, as column 1 shows.
    dibClearPixel = 0x03030303u;
    auto* fader = bench.attach(new LineFader(CRect(0, 0, 20, 6), &bench.listener, 1, nullptr, false, 9, false));
    fader->setValue(0.5f);
    PixelCanvas canvas(20, 6);
    fader->draw(&canvas.context());
    EXPECT_EQ(fader->getValueLayer()->getPixel(1, 2), 0x03030303u);
    EXPECT_EQ(fader->getValueLayer()->getPixel(0, 2), 0xFF4E9ACCu);
    EXPECT_EQ(canvas.at(0, 2), 0xFF4E9ACCu);
    EXPECT_EQ(canvas.at(12, 2), kGrey);
}

TEST(LineFaderThreads, ResizesAndValuesWhileDrawing)
{
    LineBench bench;
    SLineFader* fader = bench.make();
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        PixelCanvas canvas(120, 30);
        while (!stop.load()) {
            // The drawing thread holds the view tree lock for each whole draw, while the main
            // thread calls the setters without taking it in this test.
            bench.frame->lockViewTree();
            fader->draw(&canvas.context());
            bench.frame->unlockViewTree();
        }
    });
    for (int i = 0; i < 200; ++i) {
        fader->setValue(float(i % 10) / 10);
        // The sizes run through 40 to 99 by 10 to 16, so they always fit the 120 by 30 canvas
        // while layers of changing size are needed.
        fader->setViewSize(CRect(0, 0, 40 + i % 60, 10 + i % 7));
        fader->setMIDILearned(i % 2);
        if (i % 50 == 0)
            fader->setMarkers("0.5");
    }
    stop = true;
    // Joined before the check and before the bench goes away, since the drawer uses both the fader
    // and the frame. The last round has i = 199, so the width is 40 + 19 = 59.
    drawer.join();
    EXPECT_EQ(fader->getViewRect().width(), 40 + 199 % 60);
}

} // namespace

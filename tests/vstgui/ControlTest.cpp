// Control defaults and value handling, edit gestures, double clicks, ticks and the standard
// controls' mouse handling.
#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "ToolkitTestSupport.h"

namespace {

// The old value starts at 1 and the value at 0, and being dirty means that the two differ.
TEST(ControlDefaults, NewControlHasTheToolkitValues)
{
    CControl control(CRect(0, 0, 10, 10));
    EXPECT_EQ(control.getValue(), 0.f);
    EXPECT_EQ(control.getMin(), 0.f);
    EXPECT_EQ(control.getMax(), 1.f);
    EXPECT_EQ(control.getDefaultValue(), 0.5f);
    EXPECT_EQ(control.getOldValue(), 1.f);
    EXPECT_FLOAT_EQ(control.getWheelInc(), 0.1f);
    EXPECT_EQ(control.getTag(), 0);
    EXPECT_TRUE(control.isDirty());  // value and old value differ: never drawn
    // Clearing the flag copies the value into the old value, which goes from 1 to 0. Setting 0.25
    // afterwards makes them differ again, so the control is dirty without any call to
    // setDirty(true).
    control.setDirty(false);
    EXPECT_FALSE(control.isDirty());
    EXPECT_EQ(control.getOldValue(), 0.f);
    control.setValue(0.25f);
    EXPECT_TRUE(control.isDirty());
    EXPECT_EQ(CControl::kDoubleClickIntervalMs, 500u);
}

// setValue is followed by an explicit bounceValue, which pulls the value to the nearer limit and
// leaves one inside the range alone.
TEST(ControlValues, BounceClampsToTheRange)
{
    CControl control(CRect(0, 0, 10, 10));
    struct Case {
        float min, max, value, expected;
    };
    // The cases share one control, so each sets both limits and the value again. With the range 2
    // to 4, the value 1 ends at 2; with -1 to 1, the value -0.5 stays.
    for (Case c : {Case{0, 1, 1.5f, 1}, Case{0, 1, -0.5f, 0}, Case{-1, 1, -0.5f, -0.5f}, Case{2, 4, 1, 2}}) {
        control.setMin(c.min);
        control.setMax(c.max);
        control.setValue(c.value);
        control.bounceValue();
        EXPECT_EQ(control.getValue(), c.expected) << c.value;
    }
}

// A reset is reported like a change made by hand, with the begin and end calls around the new
// value, so a listener sees one complete gesture.
TEST(ControlValues, ControlClickResetsToTheDefaultInsideAnEditGesture)
{
    RecordingListener listener;
    CControl control(CRect(0, 0, 10, 10), &listener, 4);
    control.setValue(0.9f);
    control.setDirty(false);
    // The reset needs the control key and the left button together. Either one without the other
    // returns false, and as the list below shows, sends nothing to the listener.
    EXPECT_FALSE(control.checkDefaultValue(kLButton));
    EXPECT_FALSE(control.checkDefaultValue(kControl | kRButton));
    EXPECT_TRUE(control.checkDefaultValue(kControl | kLButton));
    EXPECT_EQ(control.getValue(), 0.5f);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 4", "valueChanged 4 0.5", "endEdit 4"}));
}

// One gesture is seen from three sides: the frame's focus view, the listener's calls and the
// editor's calls. Listener and editor must see the same begins and ends in the same order.
TEST(ControlEdits, BeginAndEndReachListenerFrameAndEditor)
{
    RecordingEditor editor;
    RecordingListener listener;
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, &editor);
    auto* control = new CControl(CRect(0, 0, 10, 10), &listener, 9);
    frame->addView(control);
    control->beginEdit();
    EXPECT_EQ(frame->getFocusView(), control);
    control->endEdit();
    control->beginEditDeferred();  // a wheel step: its gesture ends after a quiet time
    // This call leaves the gesture open, which is why the first list stops at three entries.
    control->endEditDeferred();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 9", "endEdit 9", "beginEdit 9"}));
    // Closes the pending gesture at once, so the test does not have to wait. The missing endEdit
    // then appears for listener and editor alike.
    CControl::finishDeferredEdit();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 9", "endEdit 9", "beginEdit 9", "endEdit 9"}));
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"begin 9", "end 9", "begin 9", "end 9"}));
    frame->forget();
}

TEST(ControlClock, DoubleClicksAndTicksFollowThePlatformClock)
{
    appkit::ScriptedServices services;
    // The calls below happen at 10000, 10500, 10600 and 11101 ms. The second comes exactly 500 ms
    // after the first and still counts. The third is near enough but finds no open first click, so
    // it starts a new pair. The fourth is 501 ms after that and comes too late.
    services.clock.set(10'000);
    CControl control(CRect(0, 0, 10, 10));
    EXPECT_FALSE(control.isDoubleClick());
    services.clock.advance(500);
    EXPECT_TRUE(control.isDoubleClick());
    services.clock.advance(100);
    EXPECT_FALSE(control.isDoubleClick());  // the pair was used up
    services.clock.advance(501);
    EXPECT_FALSE(control.isDoubleClick());

    CFrame* frame = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr);
    AEffGUIEditor editor(nullptr);
    // Ticks run at 60 a second: 2000 ms give 120 and 3000 ms give 180. Frame and editor derive
    // them from the same clock, so they agree.
    services.clock.set(2000);
    EXPECT_EQ(frame->getTicks(), 120u);
    EXPECT_EQ(editor.getTicks(), 120u);
    services.clock.advance(1000);
    EXPECT_EQ(editor.getTicks(), 180u);
    frame->forget();
}

// The helpers send mouse events through the frame rather than to the control, so hit testing and
// the tracking of a pressed view are part of each test.
class ControlMouseTest : public ::testing::Test {
protected:
    // The frame is given the editor's address. The editor is declared before the frame and so is
    // built first, and the destructor's body releases the frame while editor and listener still
    // exist.
    ControlMouseTest() : frame(new CFrame(CRect(0, 0, 400, 300), nullptr, &editor)) {}
    ~ControlMouseTest() override { frame->forget(); }

    template <typename T>
    T* add(T* view)
    {
        frame->addView(view);
        // Calls recorded up to this point are dropped, so a test's list starts with its own
        // actions. Adding a second control also wipes what the first one reported.
        listener.calls.clear();
        return view;
    }
    CMouseEventResult down(CCoord x, CCoord y, CButtonState b = kLButton)
    {
        CPoint p(x, y);
        return frame->onMouseDown(p, b);
    }
    void moved(CCoord x, CCoord y, CButtonState b = kLButton)
    {
        CPoint p(x, y);
        frame->onMouseMoved(p, b);
    }
    // No button is passed, since none is held any more once the mouse is up.
    void up(CCoord x, CCoord y)
    {
        CPoint p(x, y);
        frame->onMouseUp(p, 0);
    }

    RecordingEditor editor;
    RecordingListener listener;
    CFrame* frame;
};

// The value becomes 1 as soon as the button is pressed, but the listener hears of it at the
// release. A release inside sends 1 and then 0; moves inside send nothing.
TEST_F(ControlMouseTest, KickButtonTellsTheOneOncePerClick)
{
    auto* kick = add(new CKickButton(CRect(10, 10, 30, 30), &listener, 3, nullptr));
    down(20, 20);
    moved(21, 21);
    moved(22, 22);
    up(22, 22);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 3", "valueChanged 3 1", "valueChanged 3 0", "endEdit 3"}));
    EXPECT_EQ(kick->getValue(), 0.f);

    listener.calls.clear();
    down(20, 20);
    moved(100, 100);  // out: the button springs back
    EXPECT_EQ(kick->getValue(), 0.f);
    // Coming back in presses the button again without a report. As the release happens outside,
    // the listener gets a single 0 and never a 1.
    moved(25, 25);    // in again
    EXPECT_EQ(kick->getValue(), 1.f);
    moved(100, 100);
    up(100, 100);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 3", "valueChanged 3 0", "endEdit 3"}));
}

// The result tells the frame that the click is finished on the press, so the test sends no up()
// between the two clicks. Each press is a full gesture of its own.
TEST_F(ControlMouseTest, OnOffButtonToggles)
{
    auto* button = add(new COnOffButton(CRect(0, 0, 20, 20), &listener, 1, nullptr));
    EXPECT_EQ(down(5, 5), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(button->getValue(), 1.f);
    down(5, 5);
    EXPECT_EQ(button->getValue(), 0.f);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 1", "valueChanged 1 1", "endEdit 1", "beginEdit 1",
                                  "valueChanged 1 0", "endEdit 1"}));
}

TEST_F(ControlMouseTest, SwitchesPickThePositionUnderTheMouse)
{
    // four positions, 10 high each
    auto* vertical = add(new CVerticalSwitch(CRect(0, 0, 20, 40), &listener, 5, 4, 40, 4, nullptr, CPoint()));
    struct Case {
        CCoord y;
        float value;
    };
    // The position is y / 10 in whole numbers and the value is that position divided by 3. So y 15
    // falls in position 1 and gives 1/3, and y 39 falls in position 3 and gives 1. The lower edge,
    // y 40, leaves the last position in place.
    for (Case c : {Case{1, 0}, Case{15, 1.f / 3}, Case{25, 2.f / 3}, Case{39, 1}, Case{40, 1}}) {
        down(5, c.y);
        up(5, c.y);
        EXPECT_FLOAT_EQ(vertical->getValue(), c.value) << c.y;
    }
    auto* horizontal = add(new CHorizontalSwitch(CRect(100, 0, 130, 10), &listener, 6, 3, 10, 3, nullptr, CPoint()));
    // Three positions of 10 each start at x 100. The press at 101 is in position 0, which is
    // already the value, so nothing is reported. The drag to 125 reaches position 2, and 2 / 2
    // gives the one change in the list.
    down(101, 5);
    moved(125, 5);  // dragging moves the switch
    up(125, 5);
    EXPECT_EQ(horizontal->getValue(), 1.f);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 6", "valueChanged 6 1", "endEdit 6"}));
}

// The range is -1 to 1 with rest at 0. A press in the left part gives -1, one in the right part
// gives 1, and letting go returns to 0.
TEST_F(ControlMouseTest, RockerSwitchIsMomentary)
{
    auto* rocker = add(new CRockerSwitch(CRect(0, 0, 40, 10), &listener, 2, nullptr));
    EXPECT_EQ(rocker->getMin(), -1.f);
    down(5, 5);
    EXPECT_EQ(rocker->getValue(), -1.f);
    up(5, 5);
    down(35, 5);
    EXPECT_EQ(rocker->getValue(), 1.f);
    up(35, 5);
    EXPECT_EQ(rocker->getValue(), 0.f);
}

// The value flips on the press. Leaving the button restores the value from before the press,
// coming back flips it again, and the release inside keeps what is then shown.
TEST_F(ControlMouseTest, MovieButtonFlipsAndPutsBackWhenDraggedOut)
{
    auto* button = add(new CMovieButton(CRect(0, 0, 20, 20), &listener, 8, nullptr));
    down(5, 5);
    EXPECT_EQ(button->getValue(), 1.f);
    moved(50, 50);
    EXPECT_EQ(button->getValue(), 0.f);
    moved(6, 6);
    up(6, 6);
    EXPECT_EQ(button->getValue(), 1.f);
}

TEST_F(ControlMouseTest, VerticalSliderFromTheBottomAndFineDrags)
{
    // a 10 x 100 slider, handle 10 x 20: travel 80, value 0 at the bottom
    CBitmap* handle = new CBitmap(10, 20);
    auto* slider = add(new CVerticalSlider(CRect(0, 0, 10, 100), &listener, 4, CPoint(0, 0), 100, handle, nullptr));
    handle->forget();
    EXPECT_TRUE(slider->isVertical());
    EXPECT_EQ(slider->getTravel(), 80);
    // The handle's top is (1 - value) * 80, as the slider counts from the bottom: value 0 puts it
    // at 80, value 1 at 0.
    slider->setValue(0);
    EXPECT_EQ(slider->getHandleRect(), CRect(0, 80, 10, 100));
    slider->setValue(1);
    EXPECT_EQ(slider->getHandleRect(), CRect(0, 0, 10, 20));

    // grab the handle at its centre and drag 40 up from the bottom position
    slider->setValue(0);
    // At value 0 the handle covers y 80 to 100, so y 90 is its centre and the press alone does not
    // move it. Going up 40 of the 80 travel then gives 0.5.
    down(5, 90);
    moved(5, 50);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    // with shift, the same distance moves ten times less
    moved(5, 50, kLButton | kShift);
    // The shifted move before this one stays at y 50 and so marks where the fine drag starts. From
    // there 40 up counts as 4, and 4 / 80 adds 0.05 to 0.5.
    moved(5, 10, kLButton | kShift);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.55f);
    up(5, 10);
    EXPECT_EQ(listener.calls.front(), "beginEdit 4");
    EXPECT_EQ(listener.calls.back(), "endEdit 4");

    // a free click outside the handle puts the handle's centre there
    down(5, 30);
    up(5, 30);
    // The handle stood at y 36 to 56, so the click at 30 missed it. Centred on 30 its top is at
    // 20, and 1 - 20 / 80 is 0.75.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.75f);
}

TEST_F(ControlMouseTest, HorizontalSliderStylesAndWheel)
{
    auto* left = add(new CHorizontalSlider(CRect(0, 0, 100, 10), &listener, 1, CPoint(0, 0), 100, nullptr, nullptr));
    auto* right = add(new CSlider(CRect(0, 20, 100, 30), &listener, 2, CPoint(0, 0), 100, nullptr, nullptr, CPoint(),
        kRight | kHorizontal));
    // Without a handle bitmap the handle takes no room and the travel is the full 100. The same
    // 0.25 is therefore 25 from the left edge for one slider, and 25 from the right edge, at x 75,
    // for the other.
    left->setValue(0.25f);
    right->setValue(0.25f);
    EXPECT_EQ(left->getHandleRect().left, 25);
    EXPECT_EQ(right->getHandleRect().left, 75);
    EXPECT_TRUE(left->onWheel(CPoint(5, 5), 1.f, 0));
    EXPECT_FLOAT_EQ(left->getValue(), 0.35f);
    // Setting the value directly is not reported, so 0.99 is missing from the list below. The next
    // wheel step would reach 1.09 and is held at the maximum of 1.
    left->setValue(0.99f);
    left->onWheel(CPoint(5, 5), 1.f, 0);
    EXPECT_EQ(left->getValue(), 1.f);
    CControl::finishDeferredEdit();  // both steps are one wheel burst
    EXPECT_EQ(listener.calls,
        (std::vector<std::string>{"beginEdit 1", "valueChanged 1 0.35", "valueChanged 1 1", "endEdit 1"}));
}

TEST_F(ControlMouseTest, KnobAnglesAndLinearDrag)
{
    auto* knob = add(new CKnob(CRect(0, 0, 40, 40), &listener, 3, nullptr, nullptr));
    // value 0 lower left, 0.5 up, 1 lower right
    CPoint p0 = knob->handlePoint(0), pHalf = knob->handlePoint(0.5f), p1 = knob->handlePoint(1);
    EXPECT_LT(p0.x, 20);
    EXPECT_GT(p0.y, 20);
    EXPECT_NEAR(pHalf.x, 20, 1e-4);
    EXPECT_LT(pHalf.y, 20);
    EXPECT_GT(p1.x, 20);
    EXPECT_GT(p1.y, 20);
    // Turning a value into an angle and back must give the value again, including at both ends of
    // the range.
    for (float v : {0.f, 0.2f, 0.5f, 0.9f, 1.f})
        EXPECT_NEAR(knob->angleToValue(knob->valueToAngle(v)), v, 1e-5);

    AEffGUIEditor guiEditor(nullptr);
    guiEditor.setKnobMode(kLinearMode);  // the frame asks its editor; give it one that knows
    CFrame* linearFrame = new CFrame(CRect(0, 0, 100, 100), nullptr, &guiEditor);
    auto* linearKnob = new CKnob(CRect(0, 0, 40, 40), &listener, 4, nullptr, nullptr);
    linearFrame->addView(linearKnob);
    CPoint p(20, 20);
    linearFrame->onMouseDown(p, kLButton);
    // The drag goes up by a quarter of the linear range, starting from value 0, so the value
    // becomes 0.25. The press at the centre does not change it in this mode.
    p = CPoint(20, 20 - CKnob::kLinearDragRange / 4);
    linearFrame->onMouseMoved(p, kLButton);
    EXPECT_FLOAT_EQ(linearKnob->getValue(), 0.25f);
    linearFrame->onMouseUp(p, 0);
    linearFrame->forget();
    guiEditor.setKnobMode(kCircularMode);
}

// The strip holds images 20 high, one below the other, and the control's state picks the row that
// is drawn.
TEST(BitmapControls, DrawTheImageOfTheirState)
{
    CBitmap* strip = new CBitmap(20, 60);
    COnOffButton onOff(CRect(0, 0, 20, 20), nullptr, 0, strip);
    CKickButton kick(CRect(0, 0, 20, 20), nullptr, 0, strip);
    CRockerSwitch rocker(CRect(0, 0, 20, 20), nullptr, 0, strip);
    // The three controls hold references of their own, so the strip outlives this release and is
    // still there when they draw.
    strip->forget();
    struct Case {
        CControl* control;
        float value;
        CCoord sourceY;
    };
    // The source row is the image number times 20. The rocker starts at -1, so its image number is
    // value + 1: -1 gives row 0, 0 gives 20 and 1 gives 40.
    for (Case c : {Case{&onOff, 0, 0}, Case{&onOff, 1, 20}, Case{&kick, 0, 0}, Case{&kick, 1, 20},
             Case{&rocker, -1, 0}, Case{&rocker, 0, 20}, Case{&rocker, 1, 40}}) {
        c.control->setValue(c.value);
        CRecordingDrawContext context(CRect(0, 0, 100, 100));
        c.control->draw(&context);
        auto bitmaps = context.opsOfKind("bitmap");
        ASSERT_EQ(bitmaps.size(), 1u);
        EXPECT_EQ(bitmaps[0].points[0].y, c.sourceY) << c.value;
    }
}

TEST(ParamDisplay, DrawsBackgroundFrameAndTextThroughTheContext)
{
    CParamDisplay display(CRect(10, 10, 60, 30));
    // With no converter set, the value is written with two decimals.
    display.setValue(0.5f);
    display.setHoriAlign(kRightText);
    display.setFont("Mono", 9);
    CRecordingDrawContext context(CRect(0, 0, 100, 100));
    display.draw(&context);
    auto texts = context.opsOfKind("textrect");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "0.50");
    EXPECT_EQ(texts[0].align, kRightText);
    EXPECT_EQ(context.getFontName(), "Mono");
    EXPECT_EQ(context.opsOfKind("rect").size(), 2u);  // back colour and frame

    // The converter replaces the default text and writes into the buffer it is given; 0.5 * 100
    // gives "50%".
    display.setStringConvert([](float v, char* text, void*) { std::snprintf(text, 256, "%d%%", int(v * 100)); });
    display.setStyle(kNoFrame);
    // Recorded operations pile up in a context, so the second drawing gets a new one and its
    // counts start from zero. Without the frame, one rectangle is left.
    CRecordingDrawContext again(CRect(0, 0, 100, 100));
    display.draw(&again);
    EXPECT_EQ(again.opsOfKind("textrect")[0].text, "50%");
    EXPECT_EQ(again.opsOfKind("rect").size(), 1u);
}

TEST(VuMeter, LitPartFollowsTheValueAndFallsByTheStep)
{
    CVuMeter meter(CRect(0, 0, 10, 100), nullptr, nullptr, 10);
    // The meter has 10 steps over a height of 100. 0.54 lights the 5 whole steps, so the lit part
    // is 50 high and grows from the bottom.
    meter.setValue(0.54f);
    EXPECT_EQ(meter.getLitRect(), CRect(0, 50, 10, 100));
    // A lower value does not take effect at once: the meter goes down one step from 0.54 to 0.44,
    // although 0 was asked for.
    meter.setValue(0.f);
    EXPECT_FLOAT_EQ(meter.getValue(), 0.44f);  // falls by the decrease step (0.1)
    meter.setValue(0.9f);
    EXPECT_FLOAT_EQ(meter.getValue(), 0.9f);   // rises at once
}

TEST(MovieBitmap, ImageFollowsTheValue)
{
    CBitmap* strip = new CBitmap(20, 50);
    CMovieBitmap movie(CRect(0, 0, 20, 10), nullptr, 0, strip);
    strip->forget();
    // The number of images comes from the sizes: a strip 50 high over a view 10 high.
    EXPECT_EQ(movie.getNumSubPixmaps(), 5);
    // The image number is the value times the last index, 0.5 * 4 = 2, and image 2 starts 2 * 10
    // down the strip.
    movie.setValue(0.5f);
    CRecordingDrawContext context(CRect(0, 0, 100, 100));
    movie.draw(&context);
    ASSERT_EQ(context.opsOfKind("bitmap").size(), 1u);
    EXPECT_EQ(context.opsOfKind("bitmap")[0].points[0], CPoint(0, 20));  // image 2 of 0..4
}

TEST(SplashScreen, ShowsModalOverTheDisplayRectangleUntilClickedAgain)
{
    RecordingListener listener;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 200), nullptr, nullptr);
    auto* splash = new CSplashScreen(CRect(0, 0, 10, 10), &listener, 11, nullptr, CRect(150, 150, 20, 20));
    frame->addView(splash);
    // The corners were given in reverse order, and the control sorts them so that left and top are
    // the smaller ones.
    EXPECT_EQ(splash->getDisplayRect(), CRect(20, 20, 150, 150));
    CPoint p(5, 5);
    frame->onMouseDown(p, kLButton);
    EXPECT_TRUE(splash->isShown());
    EXPECT_EQ(frame->getModalView(), splash);
    // The point is outside both the small view and the display rectangle, so without the modal
    // view this click would not reach the splash screen.
    p = CPoint(190, 190);  // anywhere: the modal view takes it
    frame->onMouseDown(p, kLButton);
    EXPECT_FALSE(splash->isShown());
    EXPECT_EQ(frame->getModalView(), nullptr);
    // Closing also restores the small rectangle, so that the next click must again hit the
    // original spot.
    EXPECT_EQ(splash->getViewRect(), CRect(0, 0, 10, 10));
    // Showing and hiding report a plain value change each, without a begin or end of an edit.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"valueChanged 11 1", "valueChanged 11 0"}));
    frame->forget();
}

} // namespace

// Wheel bursts: one edit gesture per burst of wheel steps, ended from the main thread's idle a
// quiet time after the last step, on an injected clock.
#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "ToolkitTestSupport.h"

namespace {

// Listener calls with the clock time they came at: "begin 3 @0".
class TimedListener : public CControlListener {
public:
    explicit TimedListener(appkit::Clock& clock) : clock(clock) {}
    void valueChanged(CControl*) override {}
    void controlBeginEdit(CControl* c) override { record("begin", c); }
    void controlEndEdit(CControl* c) override { record("end", c); }
    void record(const char* what, CControl* c)
    {
        calls.push_back(std::string(what) + " " + std::to_string(c->getTag()) + " @"
            + std::to_string(clock.milliseconds()));
    }
    appkit::Clock& clock;
    std::vector<std::string> calls;
};

class WheelBurst : public ::testing::Test {
protected:
    WheelBurst()
    {
        frame->addView(knobA);
        frame->addView(knobB);
    }
    ~WheelBurst() override
    {
        CControl::finishDeferredEdit();
        frame->forget();
    }
    // One wheel step on the knob, as its wheel handler makes it.
    void step(CKnob* knob)
    {
        knob->setValue(0.f);  // so that every step changes the value
        knob->onWheel(CPoint(1, 1), 1.f, 0);
    }
    // Idle calls every 10 ms for ms milliseconds.
    void idleFor(uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; t += 10) {
            services.clock.advance(10);
            guiEditor.idle();
        }
    }

    appkit::ScriptedServices services;
    TimedListener listener{services.clock};
    RecordingEditor editor;
    AEffGUIEditor guiEditor{nullptr};
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, &editor);
    CKnob* knobA = new CKnob(CRect(0, 0, 40, 40), &listener, 1, nullptr, nullptr);
    CKnob* knobB = new CKnob(CRect(50, 0, 90, 40), &listener, 2, nullptr, nullptr);
};

TEST_F(WheelBurst, StepsJoinIntoOneGestureEndedAQuietTimeAfterTheLast)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> gapsBeforeSteps;  // ms of idle before each step
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"one step", {0}, {"begin 1 @0", "end 1 @250"}},
        {"ten steps 20 ms apart", {0, 20, 20, 20, 20, 20, 20, 20, 20, 20}, {"begin 1 @0", "end 1 @430"}},
        {"a step just inside the quiet time", {0, 240}, {"begin 1 @0", "end 1 @490"}},
        {"a step after the quiet time", {0, 260}, {"begin 1 @0", "end 1 @250", "begin 1 @260", "end 1 @510"}},
    };
    for (const Case& c : cases) {
        services.clock.set(0);
        listener.calls.clear();
        for (uint64_t gap : c.gapsBeforeSteps) {
            idleFor(gap);
            step(knobA);
        }
        idleFor(1000);
        EXPECT_EQ(listener.calls, c.expected) << c.name;
        EXPECT_EQ(CControl::getDeferredEditControl(), nullptr) << c.name;
    }
    // The host heard the same pairs through the frame.
    EXPECT_EQ(editor.calls.size(), 10u);
}

TEST_F(WheelBurst, TheEndWaitsForAStepInProgress)
{
    step(knobA);
    services.clock.advance(300);
    knobA->beginEditDeferred();  // a step that began before the idle looked
    guiEditor.idle();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin 1 @0"}));
    knobA->endEditDeferred();
    idleFor(240);
    EXPECT_EQ(listener.calls.size(), 1u);
    idleFor(10);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin 1 @0", "end 1 @550"}));
}

TEST_F(WheelBurst, ANewGestureFirstEndsTheOpenBurst)
{
    step(knobA);
    idleFor(50);
    step(knobB);  // a burst on another control
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin 1 @0", "end 1 @50", "begin 2 @50"}));
    EXPECT_EQ(CControl::getDeferredEditControl(), knobB);

    // A drag on the same control is a gesture of its own, after the burst.
    knobB->beginEdit();
    knobB->endEdit();
    idleFor(500);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin 1 @0", "end 1 @50", "begin 2 @50", "end 2 @50",
                                  "begin 2 @50", "end 2 @50"}));
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"begin 1", "end 1", "begin 2", "end 2", "begin 2", "end 2"}));
}

TEST_F(WheelBurst, AControlEndsItsOwnBurstWhenItLeavesTheTreeOrIsDestroyed)
{
    step(knobA);
    frame->removeView(knobA);  // the frame is still known: the host hears the end
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"begin 1", "end 1"}));
    EXPECT_EQ(CControl::getDeferredEditControl(), nullptr);

    auto* loose = new CKnob(CRect(0, 0, 10, 10), &listener, 7, nullptr, nullptr);
    step(loose);
    loose->forget();
    EXPECT_EQ(listener.calls.back(), "end 7 @0");
    EXPECT_EQ(CControl::getDeferredEditControl(), nullptr);
    idleFor(500);  // nothing left to end
    EXPECT_EQ(listener.calls.size(), 4u);
}

TEST_F(WheelBurst, ACopyMadeDuringABurstIsIdle)
{
    step(knobA);
    auto* copy = static_cast<CKnob*>(knobA->newCopy());
    copy->endEditDeferred();  // not its burst: nothing
    idleFor(100);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin 1 @0"}));
    EXPECT_EQ(CControl::getDeferredEditControl(), knobA);
    copy->forget();
    EXPECT_EQ(CControl::getDeferredEditControl(), knobA);
    idleFor(200);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin 1 @0", "end 1 @250"}));
}

TEST_F(WheelBurst, AnEndWithoutItsBeginDoesNothing)
{
    knobA->endEditDeferred();
    idleFor(500);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(editor.calls.empty());
}

} // namespace

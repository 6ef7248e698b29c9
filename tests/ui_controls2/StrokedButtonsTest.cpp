// Stroked and labelled buttons, the drag button and the stepping selector.
#include "ControlHarness.h"
#include "GLTestContext.h"
#include "StrokedButtons.h"

using namespace controltest;

namespace {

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
        bench.editor.setText(21, "Sine");
        auto* selector = bench.attach(
            new nSelector(CRect(0, 0, 60, 20), &bench.listener, 21, &bench.editor, 3, fakeFont(), 12, 1, 0xff8bafc6));
        EXPECT_EQ(selector->getDisplayText(), "Sine");
        selector->setValue(c.from);
        bench.editor.setText(21, "Saw");
        CPoint where(10, 10);
        EXPECT_EQ(selector->onMouseDown(where, c.buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(selector->getValue(), c.to) << c.from << " " << c.buttons;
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
    selector->setDisabled(true);
    bench.text.clear();
    bench.record(selector);
    EXPECT_TRUE(bench.text.calls().empty());
    EXPECT_EQ(bench.down(10, 10, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(selector->getValue(), 0.f);
    EXPECT_EQ(bench.listener.kinds(), "");
    selector->setDisabled(false);
    EXPECT_EQ(bench.down(10, 10, kMButton), kMouseEventNotHandled);
    std::unique_ptr<CView> copy(selector->newCopy());
    EXPECT_TRUE(copy->isTypeOf("nSelector"));
    EXPECT_EQ(static_cast<nSelector*>(copy.get())->getNumValues(), 3);
}

} // namespace

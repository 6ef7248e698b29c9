// The framework's root frame: clicks on tagged controls, the wheel, loss of focus.
#include "CGFrame.h"
#include "EditorFixture.h"

using namespace editortest;

namespace {

// Answers the tag of a probe under the point, as the editor does.
class Callback : public iVSTFrameCallbackInterface {
public:
    int32_t frameCallback(int32_t code, int32_t value) override
    {
        calls.push_back({code, value});
        if (code == kFrameLostFocus && frame)
            focusWhenCalled = frame->getFocusView();
        return answer;
    }
    void getTagAtPoint(int32_t x, int32_t y, int32_t& tag) override
    {
        points.push_back(CPoint(x, y));
        if (auto* c = dynamic_cast<CControl*>(frame->getViewAt(CPoint(x, y), true)))
            tag = c->getTag();
    }
    CFrame* frame = nullptr;
    CView* focusWhenCalled = nullptr;
    std::vector<std::pair<int32_t, int32_t>> calls;
    std::vector<CPoint> points;
    int32_t answer = 0;
};

class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        callback.frame = frame;
        frame->addView(tagged);
        frame->addView(untagged);
    }
    void TearDown() override { frame->forget(); }

    appkit::ScriptedServices services;
    Callback callback;
    CGFrame* frame = new CGFrame(CRect(0, 0, 200, 100), nullptr, nullptr, false, &callback);
    ProbeControl* tagged = new ProbeControl(CRect(0, 0, 50, 50), nullptr, 5);
    ProbeControl* untagged = new ProbeControl(CRect(100, 0, 150, 50), nullptr, -1);
};

TEST_F(Frame, APressOnATaggedControlIsOfferedToTheCallbackFirst)
{
    CPoint p(10.7, 20.2);
    EXPECT_EQ(frame->onMouseDown(p, kLButton), kMouseEventHandled);
    EXPECT_EQ(callback.calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 5}}));
    ASSERT_EQ(callback.points.size(), 1u);
    EXPECT_EQ(callback.points[0], CPoint(10, 20));
    EXPECT_EQ(tagged->presses, 1);
    frame->onMouseUp(p, 0);

    // A non-zero answer consumes the press.
    callback.answer = 1;
    EXPECT_EQ(frame->onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(tagged->presses, 1);

    // Tag -1 and the background never reach the callback.
    callback.calls.clear();
    CPoint onUntagged(110, 10), onBackground(180, 90);
    EXPECT_EQ(frame->onMouseDown(onUntagged, kLButton), kMouseEventHandled);
    frame->onMouseUp(onUntagged, 0);
    EXPECT_EQ(untagged->presses, 1);
    EXPECT_EQ(frame->onMouseDown(onBackground, kLButton), kMouseEventNotHandled);
    EXPECT_TRUE(callback.calls.empty());

    // Without a callback the toolkit handles every press.
    frame->setFrameCallback(nullptr);
    EXPECT_EQ(frame->onMouseDown(p, kLButton), kMouseEventHandled);
    EXPECT_EQ(tagged->presses, 2);
}

TEST_F(Frame, TheWheelGoesToTheChildUnderTheMouseOrTheModalView)
{
    CPoint p(20, 30);
    EXPECT_TRUE(frame->onWheel(p, kMouseWheelAxisY, 1.5f, 0));
    EXPECT_EQ(tagged->wheelDistance, 1.5f);
    EXPECT_EQ(tagged->wheelAt, p);
    EXPECT_FALSE(frame->onWheel(CPoint(180, 90), kMouseWheelAxisY, 1.f, 0));

    ASSERT_TRUE(frame->setModalView(untagged));
    EXPECT_TRUE(frame->onWheel(CPoint(180, 90), kMouseWheelAxisY, 2.f, 0));
    EXPECT_TRUE(frame->onWheel(p, kMouseWheelAxisY, 1.f, 0));
    EXPECT_EQ(untagged->wheelDistance, 3.f);
    EXPECT_EQ(untagged->wheelAt, p);
    EXPECT_EQ(tagged->wheelDistance, 1.5f);
    frame->setModalView(nullptr);
}

TEST_F(Frame, LosingTheFocusIsReportedBeforeTheFocusIsDropped)
{
    frame->setFocusView(tagged);
    EXPECT_EQ(frame->notify(nullptr, kMsgLooseFocus), 1);
    EXPECT_EQ(callback.calls, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
    EXPECT_EQ(callback.focusWhenCalled, tagged);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    frame->notify(nullptr, "SomethingElse");
    EXPECT_EQ(callback.calls.size(), 1u);
}

TEST_F(Frame, ExposesItsChildrenInOrder)
{
    std::vector<CView*> children;
    for (CViewListEntry* e = frame->getChildList(); e; e = e->next)
        children.push_back(e->view);
    EXPECT_EQ(children, (std::vector<CView*>{tagged, untagged}));
    EXPECT_TRUE(frame->isTypeOf("CGFrame"));
    EXPECT_TRUE(frame->isTypeOf("CFrame"));
    EXPECT_EQ(frame->getScaleFactor(), 1.0);
}

} // namespace

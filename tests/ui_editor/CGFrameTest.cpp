// The framework's root frame: clicks on tagged controls, the wheel, loss of focus.
#include "CGFrame.h"
#include "CDragContainer.h"
#include "CTextEdit.h"
#include "EditorFixture.h"

using namespace editortest;

namespace {

// Answers the tag of a probe under the point, as the editor does.
class Callback : public iVSTFrameCallbackInterface {
public:
    // Each call is kept in order. With answer left at 0, a press that was offered here still goes
    // on to the control; a test sets it to another value to stop that.
    int32_t frameCallback(int32_t code, int32_t value) override
    {
        calls.push_back({code, value});
        // The focus view is read while the call is still running, so a test can tell whether the
        // frame still held it at that moment.
        if (code == kFrameLostFocus && frame)
            focusWhenCalled = frame->getFocusView();
        return answer;
    }
    void getTagAtPoint(int32_t x, int32_t y, int32_t& tag) override
    {
        points.push_back(CPoint(x, y));
        // A point with no control under it leaves tag as the caller set it, since the cast of a
        // null or other view gives null.
        if (auto* c = dynamic_cast<CControl*>(frame->getViewAt(CPoint(x, y), true)))
            tag = c->getTag();
    }
    CFrame* frame = nullptr;
    CView* focusWhenCalled = nullptr;
    std::vector<std::pair<int32_t, int32_t>> calls;
    std::vector<CPoint> points;
    int32_t answer = 0;
};

// The callback is declared before the frame because the frame's initializer takes its address. It
// is also still alive in TearDown, where the frame is released.
class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback does its hit test through this pointer, so it has to be set before a test
        // sends the first event.
        callback.frame = frame;
        frame->addView(tagged);
        frame->addView(untagged);
    }
    // The two probes need no release of their own: the frame took them over in addView and lets
    // them go with itself.
    void TearDown() override { frame->forget(); }

    appkit::ScriptedServices services;
    Callback callback;
    CGFrame* frame = new CGFrame(CRect(0, 0, 200, 100), nullptr, nullptr, false, &callback);
    ProbeControl* tagged = new ProbeControl(CRect(0, 0, 50, 50), nullptr, 5);
    ProbeControl* untagged = new ProbeControl(CRect(100, 0, 150, 50), nullptr, -1);
};

TEST_F(Frame, APressOnATaggedControlIsOfferedToTheCallbackFirst)
{
    // The fractions show that the callback gets whole coordinates: 10.7 and 20.2 arrive as 10 and
    // 20.
    CPoint p(10.7, 20.2);
    EXPECT_EQ(frame->onMouseDown(p, kLButton), kMouseEventHandled);
    // The code for a press is 0, and the value is the tag found under the point, here 5.
    EXPECT_EQ(callback.calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 5}}));
    ASSERT_EQ(callback.points.size(), 1u);
    EXPECT_EQ(callback.points[0], CPoint(10, 20));
    EXPECT_EQ(tagged->presses, 1);
    // The first press is ended here, so the next one starts afresh.
    frame->onMouseUp(p, 0);

    // A non-zero answer consumes the press.
    callback.answer = 1;
    // The control is not told of this press, so its count stays at 1, and the result says that no
    // move or up event has to follow. That is why no onMouseUp comes after it.
    EXPECT_EQ(frame->onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(tagged->presses, 1);

    // Tag -1 and the background never reach the callback.
    callback.calls.clear();
    // The first point lies in the untagged probe, which spans 100 to 150 across and 0 to 50 down.
    // No child covers the second.
    CPoint onUntagged(110, 10), onBackground(180, 90);
    EXPECT_EQ(frame->onMouseDown(onUntagged, kLButton), kMouseEventHandled);
    frame->onMouseUp(onUntagged, 0);
    EXPECT_EQ(untagged->presses, 1);
    EXPECT_EQ(frame->onMouseDown(onBackground, kLButton), kMouseEventNotHandled);
    EXPECT_TRUE(callback.calls.empty());

    // Without a callback the toolkit handles every press.
    frame->setFrameCallback(nullptr);
    EXPECT_EQ(frame->onMouseDown(p, kLButton), kMouseEventHandled);
    // Two of the three presses on this control have reached it: the first and this one. The
    // consumed one in between was not counted.
    EXPECT_EQ(tagged->presses, 2);
}

TEST_F(Frame, TheWheelGoesToTheChildUnderTheMouseOrTheModalView)
{
    CPoint p(20, 30);
    EXPECT_TRUE(frame->onWheel(p, kMouseWheelAxisY, 1.5f, 0));
    EXPECT_EQ(tagged->wheelDistance, 1.5f);
    EXPECT_EQ(tagged->wheelAt, p);
    // No child lies at this point and no view is modal, so the wheel goes unhandled.
    EXPECT_FALSE(frame->onWheel(CPoint(180, 90), kMouseWheelAxisY, 1.f, 0));

    ASSERT_TRUE(frame->setModalView(untagged));
    // While a view is modal the position no longer picks the target. This point is over the
    // background and the next one is over the tagged probe, yet both turns reach the modal view
    // and add up to 2 + 1 = 3.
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
    // The callback saw the tagged control as the focus view, while the frame has none once notify
    // has returned. Code that reacts to the loss can therefore still ask which view had the focus.
    EXPECT_EQ(callback.focusWhenCalled, tagged);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    frame->notify(nullptr, "SomethingElse");
    EXPECT_EQ(callback.calls.size(), 1u);
}

TEST_F(Frame, ExposesItsChildrenInOrder)
{
    std::vector<CView*> children;
    // The children form a linked list whose last entry has a null next.
    for (CViewListEntry* e = frame->getChildList(); e; e = e->next)
        children.push_back(e->view);
    EXPECT_EQ(children, (std::vector<CView*>{tagged, untagged}));
    EXPECT_TRUE(frame->isTypeOf("CGFrame"));
    EXPECT_TRUE(frame->isTypeOf("CFrame"));
    EXPECT_EQ(frame->getScaleFactor(), 1.0);
}

// A drag of one file; the views only count the calls.
class OneFile : public CDragContainer {
public:
    // The size is the byte count of the path without its terminating zero. The pointer refers to
    // the member, so it is valid only while this object lives and path is unchanged.
    void* first(int32_t& size, int32_t& type) override
    {
        size = int32_t(path.size());
        type = kDragTypeFile;
        return path.data();
    }
    void* next(int32_t& size, int32_t& type) override
    {
        size = 0;
        type = kDragTypeError;
        return nullptr;
    }
    int32_t getType(int32_t index) const override { return index == 0 ? kDragTypeFile : kDragTypeError; }
    int32_t getCount() const override { return 1; }
    std::string path = "/tmp/scale.scl";
};

class DropProbe : public CView {
public:
    // Both probes write to the one log they are given by reference, so it shows the order of calls
    // across views.
    DropProbe(const CRect& r, std::vector<std::string>& log, const char* name) : CView(r), log(log), name(name) {}
    int32_t onDragEnter(CDragContainer*, const CPoint&) override
    {
        log.push_back(std::string("enter ") + name);
        // The frame hands this value back to its caller, so a 2 from the frame shows that a probe
        // answered.
        return 2;
    }
    void onDragLeave(CDragContainer*, const CPoint&) override { log.push_back(std::string("leave ") + name); }
    int32_t onDragMove(CDragContainer*, const CPoint&) override
    {
        log.push_back(std::string("move ") + name);
        return 2;
    }
    std::vector<std::string>& log;
    const char* name;
};

TEST_F(Frame, DropsReachTheViewsOnlyWhileTheFrameAcceptsThem)
{
    std::vector<std::string> log;
    frame->addView(new DropProbe(CRect(0, 60, 50, 100), log, "a"));
    frame->addView(new DropProbe(CRect(60, 60, 110, 100), log, "b"));
    OneFile drag;

    frame->setDropActive(false);
    // The point is inside probe a, so the 0 and the empty log come from the switch and not from a
    // miss.
    EXPECT_EQ(frame->onDragEnter(&drag, CPoint(10, 70)), 0);
    EXPECT_EQ(frame->onDragMove(&drag, CPoint(70, 70)), 0);
    EXPECT_TRUE(log.empty());

    frame->setDropActive(true);
    EXPECT_EQ(frame->onDragEnter(&drag, CPoint(10, 70)), 2);
    EXPECT_EQ(frame->onDragMove(&drag, CPoint(12, 70)), 2);
    // From one child to the other within one move: leave, then enter.
    EXPECT_EQ(frame->onDragMove(&drag, CPoint(70, 70)), 2);
    // The second move crosses from a to b and yields two entries but no "move b": the view just
    // entered gets its first move with the next event.
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "move a", "leave a", "enter b"}));

    frame->addAcceptedExtension("tun");
    frame->addAcceptedExtension("tun");
    frame->addAcceptedExtension(nullptr);
    // The list keeps duplicates as they were added, while a null extension is dropped.
    EXPECT_EQ(frame->getAcceptedExtensions(), (std::vector<std::string>{"tun", "tun"}));
}

class EditListener : public CControlListener {
public:
    void valueChanged(CControl*) override {}
    void controlBeginEdit(CControl* control) override { begun.push_back(control->getTag()); }
    std::vector<int32_t> begun;
};

TEST_F(Frame, TabbingIntoATextEditStartsAnEdit)
{
    EditListener listener;
    auto* text = new CTextEdit(CRect(0, 60, 80, 80), &listener, 9, "12");
    frame->addView(text);
    // Tab moves on from the view that has the focus, so one is set first. The untagged probe lies
    // between this one and the text edit in child order and is passed over.
    frame->setFocusView(tagged);
    tagged->setWantsFocus(true);
    VstKeyCode tab{0, VKEY_TAB, 0};
    EXPECT_EQ(frame->onKeyDown(tab), kKeyHandled);
    EXPECT_EQ(frame->getFocusView(), text);
    EXPECT_EQ(listener.begun, (std::vector<int32_t>{9}));
    ASSERT_EQ(services.textFields.opened.size(), 1u);
    EXPECT_EQ(services.textFields.opened[0].text, "12");
    // The listener is a local and is gone before TearDown releases the frame. The focus is taken
    // from the text edit here, while its listener still exists.
    frame->setFocusView(nullptr);
}

} // namespace

// Mouse, wheel, key, focus and drop routing through a frame with a nested container.
#include <gtest/gtest.h>

#include "ToolkitTestSupport.h"

namespace {

// Sends mouse, wheel, key and drag events to a real frame in frame coordinates, then checks which
// view got them and with what point. The fixture builds the same small tree for each test and
// gives its three probes one shared log, so the log shows the order across views, while a probe's
// own events show what it alone received. Expected points are the frame point minus the origin of
// the view's container, not of the view: (145,95) reaches p2 as 45,45, because a starts at
// (100,50). Drags use a container without items, as the routing checks depend on position and on
// the probe's answer.
class NoItems : public CDragContainer {
public:
    void* first(int32_t& size, int32_t& type) override { return next(size, type); }
    void* next(int32_t& size, int32_t& type) override
    {
        // Both outputs are written although there is no item, so a caller reading them after the
        // null finds size zero and the error type.
        size = 0;
        type = kDragTypeError;
        return nullptr;
    }
    int32_t getType(int32_t) const override { return kDragTypeError; }
    int32_t getCount() const override { return 0; }
};

// frame 400 x 300: q at (0,0)-(50,50); container a at (100,50)-(300,250) holding p1 at
// (10,10)-(60,60) and, on top of it, p2 at (40,40)-(100,100).
class RoutingTest : public ::testing::Test {
protected:
    RoutingTest() : frame(new CFrame(CRect(0, 0, 400, 300), nullptr, &editor))
    {
        // The probes are made in the body, not in the initializer list: log is the last member,
        // and by now it is constructed and its address can be handed out.
        q = new ProbeView(CRect(0, 0, 50, 50), "q", &log);
        a = new CViewContainer(CRect(100, 50, 300, 250), frame);
        p1 = new ProbeView(CRect(10, 10, 60, 60), "p1", &log);
        p2 = new ProbeView(CRect(40, 40, 100, 100), "p2", &log);
        frame->addView(q);
        frame->addView(a);
        a->addView(p1);
        // Later children lie on top, so p2 has to be added after p1. Both contain the local square
        // from (40,40) to (60,60), where most clicks of these tests land.
        a->addView(p2);
    }
    // The frame is released in the destructor body, while editor and log still exist. Members are
    // destroyed after the body, and the frame and the probes hold pointers to them.
    ~RoutingTest() override { frame->forget(); }

    CMouseEventResult down(CCoord x, CCoord y, CButtonState b = kLButton)
    {
        CPoint p(x, y);
        return frame->onMouseDown(p, b);
    }
    CMouseEventResult moved(CCoord x, CCoord y, CButtonState b = kLButton)
    {
        CPoint p(x, y);
        return frame->onMouseMoved(p, b);
    }
    CMouseEventResult up(CCoord x, CCoord y, CButtonState b = kLButton)
    {
        CPoint p(x, y);
        return frame->onMouseUp(p, b);
    }
    int32_t key(unsigned char virt, unsigned char modifier = 0, int32_t character = 0)
    {
        // The struct takes the character first, while the helper takes it last so that calls such
        // as key(VKEY_TAB) can leave it out.
        VstKeyCode k{character, virt, modifier};
        return frame->onKeyDown(k);
    }

    RecordingEditor editor;
    CFrame* frame;
    ProbeView* q;
    CViewContainer* a;
    ProbeView* p1;
    ProbeView* p2;
    std::vector<std::string> log;
};

TEST_F(RoutingTest, ClickGoesToTopmostChildInLocalCoordinatesAndCapturesMovesAndUp)
{
    // The press is at 145 - 100 = 45 and 95 - 50 = 45 inside a, a point that p1 also contains but
    // p2 covers.
    EXPECT_EQ(down(145, 95), kMouseEventHandled);
    // The captured view still gets points relative to its container, without clamping to its own
    // bounds: 350 - 100 = 250 and 280 - 50 = 230.
    EXPECT_EQ(moved(350, 280), kMouseEventHandled);  // outside everything: still the pressed view
    EXPECT_EQ(up(350, 280), kMouseEventHandled);
    EXPECT_EQ(log, (std::vector<std::string>{"p2 down 45,45", "p2 moved 250,230", "p2 up 250,230"}));
    EXPECT_TRUE(p1->events.empty());
    CPoint where;
    // The remembered location stays in frame coordinates and follows events outside the views as
    // well.
    EXPECT_EQ(frame->getCurrentMouseLocation(where), CPoint(350, 280));
}

TEST_F(RoutingTest, EdgesOfTheMouseableAreaCount)
{
    // The local point is (60,60), on the right and bottom edge of p1, yet p2 reaches to (100,100)
    // and is on top, so p2 gets it.
    down(100 + 60, 50 + 60);  // p1's bottom-right corner, inside p2 too
    // No up comes between these presses. A new press is routed afresh by its position and does not
    // go to p2, the view pressed before.
    down(0, 0);
    // The right and bottom edges belong to the view: q ends at (50,50) and still gets this click.
    down(50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"p2 down 60,60", "q down 0,0", "q down 50,50"}));
}

TEST_F(RoutingTest, HiddenAndMouseDisabledViewsAreSkipped)
{
    // With p2 out of the way the click falls through to p1 at the same spot. The second click is
    // one pixel further on, so that the log tells the two cases apart.
    p2->setVisible(false);
    down(145, 95);
    p2->setVisible(true);
    p2->setMouseEnabled(false);
    down(146, 96);
    EXPECT_EQ(log, (std::vector<std::string>{"p1 down 45,45", "p1 down 46,46"}));
}

TEST_F(RoutingTest, TheTopmostChildsAnswerIsFinal)
{
    // A refusal by p2 goes back to the caller as it is. p1 contains the point too but is not asked
    // in its place.
    p2->downAnswer = kMouseEventNotHandled;
    EXPECT_EQ(down(145, 95), kMouseEventNotHandled);
    EXPECT_TRUE(p1->events.empty());
    EXPECT_EQ(down(380, 280), kMouseEventNotHandled);  // the frame's own background
}

TEST_F(RoutingTest, HandledWithoutMovedOrUpEventsGetsNoUp)
{
    // This answer is passed up unchanged, and the view is not kept as the pressed one. The up that
    // follows therefore has no target and is not handled, although it happens over p2.
    p2->downAnswer = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    EXPECT_EQ(down(145, 95), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(up(145, 95), kMouseEventNotHandled);
    EXPECT_EQ(log, (std::vector<std::string>{"p2 down 45,45"}));
}

TEST_F(RoutingTest, ModifierClicksAreOfferedToTheListenerFirst)
{
    RecordingListener listener;
    p2->setListener(&listener);
    p2->setTag(7);
    // A nonzero answer from the listener uses up the click: the view sees nothing, and the frame
    // reports that no moves or up are needed. With zero, below, the same view gets the click as
    // usual.
    listener.modifierAnswer = 1;
    EXPECT_EQ(down(145, 95, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(p2->events.empty());
    listener.modifierAnswer = 0;
    EXPECT_EQ(down(145, 95, kLButton | kShift), kMouseEventHandled);
    EXPECT_EQ(p2->events, (std::vector<std::string>{"down 45,45"}));
    down(145, 95, kLButton);  // a plain click is not offered
    // The recorded numbers are the tag and then the button bits in decimal: 8 for kRButton and 18
    // for kLButton | kShift. The plain left click leaves no entry.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"modifierClicked 7 8", "modifierClicked 7 18"}));
}

TEST_F(RoutingTest, HoverSendsEnteredAndExited)
{
    // Button state 0 makes this a hover and not a drag. The first move into a view gives two
    // events with the same point, entered and then moved; the next move gives moved alone.
    moved(115, 65, 0);  // over p1 only
    moved(116, 66, 0);
    // The exit carries the new mouse point, which is outside p1: 390 - 100 = 290 and 290 - 50 =
    // 240.
    moved(390, 290, 0);  // background
    EXPECT_EQ(log, (std::vector<std::string>{"p1 entered 15,15", "p1 moved 15,15", "p1 moved 16,16", "p1 exited 290,240"}));
}

TEST_F(RoutingTest, WheelGoesToTheViewUnderTheMouseOrTheModalView)
{
    EXPECT_TRUE(frame->onWheel(CPoint(145, 95), kMouseWheelAxisY, 1.f, 0));
    EXPECT_FALSE(frame->onWheel(CPoint(390, 290), kMouseWheelAxisY, 1.f, 0));
    EXPECT_FALSE(frame->onWheel(CPoint(145, 95), kMouseWheelAxisX, 1.f, 0));  // views take the vertical axis
    // While q is modal a second modal view is refused. The wheel then goes to q although the mouse
    // is over p2 and outside q; the point stays 145,95, because q sits directly in the frame at no
    // offset.
    ASSERT_TRUE(frame->setModalView(q));
    EXPECT_FALSE(frame->setModalView(p1));
    EXPECT_TRUE(frame->onWheel(CPoint(145, 95), kMouseWheelAxisY, -2.f, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"p2 wheel 45,45", "q wheel 145,95"}));
    EXPECT_EQ(q->lastDistance, -2.f);
}

TEST_F(RoutingTest, DistanceOnlyWheelUsesTheLastMouseLocation)
{
    // The move stores the location that the call without a point relies on. It also logs entered
    // and moved, so the log is cleared before the wheel.
    moved(115, 65, 0);
    log.clear();
    EXPECT_TRUE(frame->onWheel(0.5f));
    EXPECT_EQ(log, (std::vector<std::string>{"p1 wheel 15,15"}));
}

TEST_F(RoutingTest, KeysGoToTheFocusView)
{
    // Without a focus view there is nobody to take the key, and the frame reports it as not
    // handled.
    EXPECT_EQ(key(0, 0, 'a'), kKeyNotHandled);
    frame->setFocusView(p1);
    EXPECT_EQ(key(0, 0, 'a'), kKeyHandled);
    EXPECT_EQ(p1->events, (std::vector<std::string>{"key 97"}));
}

TEST_F(RoutingTest, TabWalksTheViewsThatWantFocusAndWrapsAround)
{
    for (ProbeView* v : {q, p1, p2}) {
        v->setWantsFocus(true);
        // The probes decline the key so that Tab is left to the frame's own focus walk. By default
        // they answer that they handled it.
        v->keyAnswer = kKeyNotHandled;
    }
    std::vector<CView*> seen;
    // Four presses for three views: the first picks q from no focus at all, the walk then goes
    // down into a for p1 and p2, and the fourth wraps to q.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(key(VKEY_TAB), kKeyHandled);
        seen.push_back(frame->getFocusView());
    }
    EXPECT_EQ(seen, (std::vector<CView*>{q, p1, p2, q}));
    // Backwards from q the walk wraps to the last view, p2, and then steps to p1.
    EXPECT_EQ(key(VKEY_TAB, MODIFIER_SHIFT), kKeyHandled);
    EXPECT_EQ(frame->getFocusView(), p2);
    EXPECT_EQ(key(VKEY_TAB, MODIFIER_SHIFT), kKeyHandled);
    EXPECT_EQ(frame->getFocusView(), p1);
}

TEST_F(RoutingTest, FocusChangesTellTheOldView)
{
    frame->setFocusView(p1);
    frame->setFocusView(p1);  // the same view: nothing
    frame->setFocusView(p2);
    // The old focus view hears of its loss before the clicked view gets the press, as the log
    // order shows. The click does not give q the focus, so there is none afterwards.
    down(10, 10);  // a click on another view drops the focus
    EXPECT_EQ(frame->getFocusView(), nullptr);
    frame->setFocusView(q);
    down(10, 10);  // a click on the focus view keeps it
    EXPECT_EQ(frame->getFocusView(), q);
    // The message clears whatever focus there is, even with a null sender.
    frame->notify(nullptr, kMsgLooseFocus);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"p1 looseFocus", "p2 looseFocus", "q down 10,10", "q down 10,10", "q looseFocus"}));
}

TEST_F(RoutingTest, RemovingAViewClearsTheFrameAndContainerReferences)
{
    frame->setFocusView(p2);
    down(145, 95);
    // The frame may not keep p2 as focus or pressed view after this. The up then goes nowhere, not
    // even to p1 below it, and p1 becomes the view found at that point.
    a->removeView(p2);  // p2 was the focus and the pressed view
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_EQ(up(145, 95), kMouseEventNotHandled);
    EXPECT_EQ(a->getNbViews(), 1);
    EXPECT_EQ(frame->getViewAt(CPoint(145, 95), true), p1);
}

TEST_F(RoutingTest, DropsReachViewsOnlyWhileTheFrameAcceptsDrops)
{
    NoItems drag;
    // While drops are off, the frame answers 0 or false itself and no view is told about the drag.
    frame->setDropActive(false);
    EXPECT_EQ(frame->onDragEnter(&drag, CPoint(115, 65)), 0);
    EXPECT_EQ(frame->onDragMove(&drag, CPoint(116, 66)), 0);
    EXPECT_FALSE(frame->onDrop(&drag, CPoint(116, 66)));
    EXPECT_TRUE(log.empty());

    frame->setDropActive(true);
    // The 2 is the probe's dragAnswer passed through, which differs from the 0 the frame gives
    // without a view.
    EXPECT_EQ(frame->onDragEnter(&drag, CPoint(115, 65)), 2);
    EXPECT_EQ(frame->onDragMove(&drag, CPoint(116, 66)), 2);
    // The local point (80,80) is past p1's edge at 60 and inside p2. This single move becomes a
    // leave for p1 and an enter for p2, both with the new point, and no dragMove follows.
    EXPECT_EQ(frame->onDragMove(&drag, CPoint(180, 130)), 2);  // from p1 to p2 in one move
    EXPECT_TRUE(frame->onDrop(&drag, CPoint(181, 131)));
    EXPECT_EQ(log, (std::vector<std::string>{"p1 dragEnter 15,15", "p1 dragMove 16,16", "p1 dragLeave 80,80",
                       "p2 dragEnter 80,80", "p2 drop 81,81"}));
}

TEST_F(RoutingTest, DragLeaveAndEmptyAreas)
{
    NoItems drag;
    EXPECT_EQ(frame->onDragEnter(&drag, CPoint(390, 290)), 0);  // no view there
    // The first move that reaches a view arrives there as an enter, since the drag began over the
    // background.
    EXPECT_EQ(frame->onDragMove(&drag, CPoint(115, 65)), 2);
    frame->onDragLeave(&drag, CPoint(115, 65));
    EXPECT_EQ(log, (std::vector<std::string>{"p1 dragEnter 15,15", "p1 dragLeave 15,15"}));
}

TEST_F(RoutingTest, FrameAnswersForTheDragSourceView)
{
    EXPECT_EQ(frame->getAcceptedDropTypes(), (std::vector<int32_t>{1, 0, 3}));
    EXPECT_EQ(frame->getDragImage(), nullptr);
    frame->addAcceptedExtension("tun");
    // Duplicates are kept and null is ignored, which leaves two entries.
    frame->addAcceptedExtension("tun");
    frame->addAcceptedExtension(nullptr);
    EXPECT_EQ(frame->getAcceptedExtensions(), (std::vector<std::string>{"tun", "tun"}));
    // The frame is given its own list back and must still hold both entries.
    frame->setAcceptedExtensions(frame->getAcceptedExtensions());
    EXPECT_EQ(frame->getAcceptedExtensions().size(), 2u);
}

TEST_F(RoutingTest, GetViewAtSearchesDeepOnlyWhenAsked)
{
    // The shallow search stops at the direct child, even if that is a container with a view at the
    // point. Background gives null and not the frame.
    EXPECT_EQ(frame->getViewAt(CPoint(145, 95), false), a);
    EXPECT_EQ(frame->getViewAt(CPoint(145, 95), true), p2);
    EXPECT_EQ(frame->getViewAt(CPoint(390, 290), true), nullptr);
    EXPECT_EQ(frame->getContainerAt(CPoint(145, 95), true), a);
    // The view at this point is q, which is no container, so the answer is the frame that holds
    // it.
    EXPECT_EQ(frame->getContainerAt(CPoint(10, 10), true), frame);
}

TEST_F(RoutingTest, CoordinatesBetweenFrameAndViews)
{
    CPoint p(45, 45);
    // Only the container's origin is added, 45 + 100 and 45 + 50; p2's own corner at (40,40) plays
    // no part. The way back subtracts the same.
    p2->localToFrame(p);
    EXPECT_EQ(p, CPoint(145, 95));
    p2->frameToLocal(p);
    EXPECT_EQ(p, CPoint(45, 45));
    CRect visible;
    a->setViewSize(CRect(100, 50, 180, 120));  // a now cuts p2 at (80, 70)
    EXPECT_EQ(p2->getVisibleSize(visible), CRect(40, 40, 80, 70));
}

} // namespace

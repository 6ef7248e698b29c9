// The scroll box: requests from wheel and bar drags applied at the next draw by moving the
// children in whole pixels, the ends held by the margins, and the bars drawn and hit.
#include "ControlHarness.h"
#include "ScrollBox.h"

using namespace controltest;

namespace {

// A child that records the wheel it gets and whether the box was forwarding then.
class WheelProbe : public CView {
public:
    // The box is kept as a plain pointer and asked during a wheel call, so a probe must not
    // outlive its box while wheels can still arrive.
    WheelProbe(const CRect& size, nScrollBox* box) : CView(size), box(box) {}
    using CView::onWheel;
    // Answers true, so the sender sees the wheel as handled. All four arguments are ignored
    // because the tests need only the count and the forwarding state.
    bool onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&) override
    {
        ++wheels;
        // Has to be read here, inside the call: the box reports forwarding only while it hands the
        // wheel on, and the test finds it false again afterwards.
        forwardingSeen = box->isForwarding();
        return true;
    }
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        ++clicks;
        // This answer asks for no move or release events, so one press counts as exactly one
        // click.
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    nScrollBox* box;
    int wheels = 0, clicks = 0;
    bool forwardingSeen = false;
};

// Stands in for a table's insert marker by answering to that class name, which is how a test can
// check that horizontal scrolling leaves such a child in place.
class TableInsertMarker : public CView {
public:
    using CView::CView;
    bool isTypeOf(const char* className) const override
    {
        // Other names still go to the base class, so the marker keeps passing as an ordinary view.
        return std::string(className) == "nTableInsert" || CView::isTypeOf(className);
    }
};

// A 200 x 100 box at (20, 10) in the frame with rows (vertical) or columns (horizontal).
struct ScrollFixture {
    // The defaults give ten rows of 40, so 400 of content in a height of 100 and a scroll range of
    // 300. Child rectangles are relative to the box, not to the frame: the first row starts at 0
    // although the box starts at 10.
    explicit ScrollFixture(bool horizontal, bool vertical, int count = 10, double extent = 40, double across = 150)
    {
        box = bench.attach(new nScrollBox(CRect(20, 10, 220, 110), bench.frame, 7, &bench.listener, horizontal,
            vertical));
        for (int i = 0; i < count; ++i) {
            // Columns are made only for a purely horizontal box. With both directions on, the
            // children are rows and the overflow in width has to come from across, for example
            // 2000 in a box 200 wide.
            CRect r = horizontal && !vertical ? CRect(i * extent, 0, (i + 1) * extent, across)
                                              : CRect(0, i * extent, across, (i + 1) * extent);
            box->addView(new CView(r));
        }
        draw();  // the bars are decided while drawing
    }
    // Drawing is also what applies a pending scroll request, so tests call this before they look
    // at positions, even when they drop the recording.
    std::unique_ptr<CRecordingDrawContext> draw() { return bench.record(box); }
    CRect child(int i) const { return box->getView(i)->getViewRect(); }

    ControlBench bench;
    nScrollBox* box;
};

// Picks out the filled rectangles in the thumb colour and keeps their drawing order. The test with
// both bars relies on that order, taking the first as the horizontal one.
std::vector<CRecordingDrawContext::Op> thumbs(const CRecordingDrawContext& context)
{
    std::vector<CRecordingDrawContext::Op> out;
    for (const auto& op : context.opsOfKind("rect"))
        if (op.fillColour.value == 0xff402e16u && op.style == kDrawFilled)
            out.push_back(op);
    return out;
}

TEST(ScrollBox, ContentThatFitsShowsNoBarAndTheRequestIsUsedUp)
{
    ScrollFixture f(false, true, 2);  // 80 rows in a 100 high box
    EXPECT_FALSE(f.box->isVerticalBarShown());
    EXPECT_TRUE(f.bench.wheel(50, 50, -1));
    // The wheel only stores a request. It is stored even when there is nothing to scroll, and the
    // draw has to clear it or it would stay pending.
    EXPECT_TRUE(f.box->hasVerticalRequest());
    auto context = f.draw();
    EXPECT_FALSE(f.box->hasVerticalRequest());
    EXPECT_TRUE(thumbs(*context).empty());
    EXPECT_EQ(f.child(0), CRect(0, 0, 150, 40));
    EXPECT_EQ(f.box->getVerticalPosition(), 0.f);
}

// A step is taken from the position last applied, not from a pending request. Two wheels before
// one draw therefore ask for 0.1 twice instead of adding up to 0.2.
TEST(ScrollBox, AWheelStepMovesFromTheAppliedPosition)
{
    ScrollFixture f(false, true);  // content 400 high
    ASSERT_TRUE(f.box->isVerticalBarShown());
    f.bench.wheel(50, 50, -1);
    f.bench.wheel(50, 50, -1);  // before the draw: still one step from 0
    f.draw();
    EXPECT_FLOAT_EQ(f.box->getVerticalPosition(), 0.1f);
    EXPECT_EQ(f.child(0).top, -30);  // 0.1 x (400 - 100)
    EXPECT_EQ(f.box->getLastVerticalDelta(), -30.f);
    f.bench.wheel(50, 50, -1);
    f.draw();
    // The second step starts from the applied 0.1, so the position is 0.2 and the row stands at
    // -0.2 x 300 = -60.
    EXPECT_EQ(f.child(0).top, -60);
    CRect area;
    // The mouse area has to move together with the view rectangle, otherwise clicks would still
    // land on the old place.
    EXPECT_EQ(f.box->getView(0)->getMouseableArea(area), f.child(0));
}

TEST(ScrollBox, EndsStopAtTheMarginsAndThePositionIsTheRequestClamped)
{
    struct Case {
        float top, bottom;
    } cases[] = {{0, 0}, {12, 12}, {5, 20}};
    for (const Case& c : cases) {
        ScrollFixture f(false, true);
        f.box->setMargins(0, c.top, 0, c.bottom);
        // The rows start at the top margin, where the box is expected to bring the first row back
        // to. With margins of 12 they span 12 to 412, and reaching the lower end at 88 takes a
        // move of 324.
        for (int i = 0; i < 10; ++i)
            f.box->getView(i)->setViewSize(CRect(0, c.top + i * 40, 150, c.top + (i + 1) * 40));
        f.box->setContentSize(0, 0);
        // 25 steps of 0.1 ask for 2.5, which is clamped to 1.
        f.bench.wheel(50, 50, -25);  // far past the end
        f.draw();
        SCOPED_TRACE(c.top);
        EXPECT_EQ(f.child(9).bottom, 100 - c.bottom);
        EXPECT_FLOAT_EQ(f.box->getVerticalPosition(), 1.f);
        // From 1 the request goes down by 4 to -3, which is clamped to 0.
        f.bench.wheel(50, 50, 40);  // and back past the start
        f.draw();
        EXPECT_EQ(f.child(0).top, c.top);
        EXPECT_FLOAT_EQ(f.box->getVerticalPosition(), 0.f);
    }
}

// The position follows the pixels really moved. If it advanced to 0.1 without a move, position and
// children would drift apart over many small steps.
TEST(ScrollBox, ASubPixelMoveChangesNothing)
{
    ScrollFixture f(false, true, 1, 100.8);
    ASSERT_TRUE(f.box->isVerticalBarShown());
    f.bench.wheel(50, 50, -1);  // 0.1 x 0.8 rounds to 0
    f.draw();
    EXPECT_EQ(f.child(0).top, 0);
    EXPECT_EQ(f.box->getVerticalPosition(), 0.f);
}

// With a range of 100000, a step with shift is 0.001 and moves 100. The plain step of 0.1 then
// adds 10000 to it, giving 10100.
TEST(ScrollBox, FineWheelStepsAThousandth)
{
    ScrollFixture f(false, true, 1, 100100);
    f.bench.wheel(50, 50, -1, kShift);
    f.draw();
    EXPECT_EQ(f.child(0).top, -100);
    f.bench.wheel(50, 50, -1);
    f.draw();
    EXPECT_EQ(f.child(0).top, -10100);
}

TEST(ScrollBox, WithoutScrollingTheWheelReachesTheChildrenWhileForwarding)
{
    ControlBench bench;
    auto* box = bench.attach(new nScrollBox(CRect(20, 10, 220, 110), bench.frame, 7, nullptr, false, false));
    auto* probe = new WheelProbe(CRect(0, 0, 150, 400), box);
    box->addView(probe);
    EXPECT_TRUE(bench.wheel(50, 50, 1));
    EXPECT_EQ(probe->wheels, 1);
    EXPECT_TRUE(probe->forwardingSeen);
    EXPECT_FALSE(box->isForwarding());
    // A hidden box refuses the wheel even when it is called directly, past the frame's own hit
    // test.
    box->setHidden(true);
    EXPECT_FALSE(box->onWheel(CPoint(50, 50), 1.f, 0));
}

TEST(ScrollBox, BarStripsTakeDragsOnlyWhenTheContentDoesNotFit)
{
    // Content that fits: the strip belongs to the child under it.
    ControlBench bench;
    auto* box = bench.attach(new nScrollBox(CRect(20, 10, 220, 110), bench.frame, 7, nullptr, true, true));
    auto* probe = new WheelProbe(CRect(0, 0, 200, 100), box);
    box->addView(probe);
    bench.record(box);
    // The point is 5 units inside the right edge, where a vertical bar would be. The child fills
    // the box exactly, so no bar is shown and the press goes through to the child.
    bench.down(215, 60, kLButton);
    EXPECT_EQ(probe->clicks, 1);
    EXPECT_FALSE(box->isDraggingVerticalBar());

    ScrollFixture f(false, true);
    EXPECT_EQ(f.bench.down(215, 60, kLButton), kMouseEventHandled);
    EXPECT_TRUE(f.box->isDraggingVerticalBar());
    f.draw();
    EXPECT_FLOAT_EQ(f.box->getVerticalPosition(), 0.5f);  // (60 - 10 - 4) / (100 - 8)
    // Far below the box's bottom at 110, so the drag is clamped to the end of the track. The move
    // leaves a request that the draw after the release applies.
    f.bench.move(215, 200, kLButton);
    f.bench.up(215, 200, kLButton);
    EXPECT_FALSE(f.box->isDraggingVerticalBar());
    f.draw();
    EXPECT_EQ(f.child(9).bottom, 100);
    EXPECT_EQ(f.box->getViewAt(CPoint(215, 50)), f.box);
    EXPECT_NE(f.box->getViewAt(CPoint(100, 50)), f.box);
}

// The track is the side less 8, which leaves 0 for a side of 8 and -3 for a side of 5. A drag
// position is a division by that length, so such boxes must make no request at all from a press or
// a move.
TEST(ScrollBox, TinyBoxesNeitherScrollNorDrawThumbs)
{
    for (double side : {8.0, 5.0}) {
        ControlBench bench;
        auto* box = bench.attach(new nScrollBox(CRect(0, 0, side, side), bench.frame, 7, nullptr, true, true));
        box->addView(new CView(CRect(0, 0, 400, 400)));
        auto first = bench.record(box);
        EXPECT_TRUE(thumbs(*first).empty());
        bench.record(box);  // the bars' first showing asked for one more application
        EXPECT_FALSE(box->hasVerticalRequest());
        bench.down(side - 1, side - 1, kLButton);
        bench.move(side - 2, side - 3, kLButton);
        bench.up(side - 2, side - 3, kLButton);
        EXPECT_FALSE(box->hasHorizontalRequest());
        EXPECT_FALSE(box->hasVerticalRequest());
        bench.record(box);
        EXPECT_EQ(box->getView(0)->getViewRect(), CRect(0, 0, 400, 400));
    }
}

TEST(ScrollBox, ThumbsFollowThePositionAndTheOtherBar)
{
    ScrollFixture f(false, true);
    f.bench.wheel(50, 50, -1);
    // This draw applies the wheel step, and the next one records the bar at the settled position:
    // y0 is 20.9, so the thumb runs from 24.9 to 39.9.
    f.draw();
    auto context = f.draw();
    auto t = thumbs(*context);
    ASSERT_EQ(t.size(), 1u);
    // f = 100 / 400, track 92: y0 = 10 + 4 + 0.75 x 0.1 x 92.
    const double y0 = 14 + 0.75 * 0.1 * 92;
    EXPECT_EQ(t[0].rect.left, 211);
    EXPECT_EQ(t[0].rect.right, 216);
    EXPECT_NEAR(t[0].rect.top, y0 + 4, 1e-4);
    EXPECT_NEAR(t[0].rect.bottom, y0 + 0.25 * 92 - 4, 1e-4);

    // Content wider as well: both bars, each visible fraction at least 0.2.
    ScrollFixture both(true, true, 10, 40, 2000);
    // The visible part of the width is 200 / 2000 = 0.1, which is raised to the minimum of 0.2.
    // The thumb is then 0.2 x 179 - 8 = 27.8 long.
    auto bars = thumbs(*both.draw());
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_TRUE(both.box->isHorizontalBarShown());
    const CRect h = bars[0].rect;  // horizontal: track 200 - 8 - 13
    EXPECT_EQ(h.top, 110 - 13 + 4);
    EXPECT_NEAR(h.right - h.left, 0.2 * 179 - 8, 1e-4);
}

TEST(ScrollBox, HorizontalMovesScrollAlongViewsButNotInsertMarkers)
{
    ControlBench bench;
    auto* box = bench.attach(new nScrollBox(CRect(20, 10, 220, 110), bench.frame, 7, nullptr, true, false));
    // Added first, so it is child 0 and the columns are children 1 to 10.
    auto* marker = new TableInsertMarker(CRect(0, 0, 2, 80));
    box->addView(marker);
    for (int i = 0; i < 10; ++i)
        box->addView(new CView(CRect(i * 50, 0, (i + 1) * 50, 80)));  // content 500 wide
    // A view in the frame, outside the box. It is given the same pixel move as the columns: 20 -
    // 150 = -130.
    auto* heading = bench.attach(new CView(CRect(20, 120, 220, 140)));
    box->addScrollAlongView(heading);
    bench.record(box);
    box->setHorizontalScroll(0.5f);
    bench.record(box);
    EXPECT_EQ(box->getView(1)->getViewRect().left, -150);  // 0.5 x (500 - 200)
    EXPECT_EQ(box->getView(10)->getViewRect().right, 350);
    EXPECT_EQ(heading->getViewRect().left, -130);
    EXPECT_EQ(marker->getViewRect().left, 0);
    // Removal does not put the view back. It stays where the last move left it, while the columns
    // go on scrolling.
    box->removeScrollAlongView(heading);
    box->setHorizontalScroll(0.f);
    bench.record(box);
    EXPECT_EQ(heading->getViewRect().left, -130);
}

TEST(ScrollBox, ScrollToAChildAndBackToTheStartOnResize)
{
    ScrollFixture f(false, true);
    // Row 5 starts at 200 and the range is 300, so the request is two thirds. The two ignored
    // calls below must leave that request standing.
    f.box->scrollToChildVertically(f.box->getView(5));
    f.box->scrollToChildVertically(nullptr);           // ignored
    f.box->scrollToChildVertically(f.bench.frame);     // not a child: ignored
    f.draw();
    EXPECT_EQ(f.child(5).top, 0);
    // The rectangle is the same as before; setting it is enough to send the content back to the
    // start.
    f.box->setViewSize(CRect(20, 10, 220, 110));
    f.draw();
    EXPECT_EQ(f.child(0).top, 0);
    EXPECT_EQ(f.box->getVerticalPosition(), 0.f);
}

TEST(ScrollBox, TheWheelTakesTheFocusFromAChild)
{
    ScrollFixture f(false, true);
    CView* child = f.box->getView(1);
    f.bench.frame->setFocusView(child);
    f.bench.wheel(50, 50, -1);
    // The focus goes with the wheel call itself; no draw is needed first.
    EXPECT_EQ(f.bench.frame->getFocusView(), nullptr);
}

TEST(ScrollBox, ClicksReachTheChildrenWhereTheyHaveMoved)
{
    ControlBench bench;
    auto* box = bench.attach(new nScrollBox(CRect(20, 10, 220, 110), bench.frame, 7, &bench.listener, false, true));
    std::vector<WheelProbe*> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(new WheelProbe(CRect(0, i * 40, 150, (i + 1) * 40), box));
        box->addView(rows.back());
    }
    bench.record(box);
    // At the end the rows have moved up by 300, so the last one lies at 60 to 100 in the box. The
    // click at 105 in the frame is 95 in the box.
    box->setVerticalScroll(1.f);
    bench.record(box);
    bench.down(50, 105, kLButton);  // the box's last 5 units show the last row
    EXPECT_EQ(rows[9]->clicks, 1);
}

} // namespace

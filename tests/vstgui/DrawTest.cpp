// Drawing through containers: offsets, clipping, backgrounds, visibility, dirty tracking.
#include <gtest/gtest.h>

#include "ToolkitTestSupport.h"

namespace {

// Rectangle and clip are both compared in frame coordinates, whatever container the drawing came
// from.
struct Op {
    std::string what;
    CRect rect;
    CRect clip;
};

std::vector<Op> rects(const CRecordingDrawContext& context)
{
    std::vector<Op> out;
    for (const auto& op : context.opsOfKind("rect"))
        out.push_back({op.style == kDrawFilled ? "fill" : "frame", op.rect, op.clip});
    return out;
}

class DrawTest : public ::testing::Test {
protected:
    // In frame coordinates outer starts at 100, 50, inner at 120, 80 and the child at 125, 85.
    // Frame and inner are transparent and paint no background, so a full drawing records two
    // rectangles: outer's fill and the child's own.
    DrawTest() : frame(new CFrame(CRect(0, 0, 400, 300), nullptr, nullptr))
    {
        frame->setTransparency(true);
        outer = new CViewContainer(CRect(100, 50, 300, 250), frame);
        outer->setBackgroundColor(CColor(0xFF112233u));
        inner = new CViewContainer(CRect(20, 30, 120, 90), frame);
        inner->setTransparency(true);
        child = new ProbeView(CRect(5, 5, 150, 25), "child");  // sticks out of inner on the right
        frame->addView(outer);
        outer->addView(inner);
        inner->addView(child);
    }
    ~DrawTest() override { frame->forget(); }

    CFrame* frame;
    CViewContainer* outer;
    CViewContainer* inner;
    ProbeView* child;
};

// The recorded rectangle keeps the child's full width of 145, while the clip is cut at inner's
// edge. Vertically the child starts at 50 + 30 + 5 = 85.
TEST_F(DrawTest, ContainersShiftTheOffsetAndClipToThemselves)
{
    CRecordingDrawContext context(frame);
    frame->draw(&context);
    std::vector<Op> ops = rects(context);
    ASSERT_EQ(ops.size(), 2u);
    // outer's background over its whole area, clipped to it
    EXPECT_EQ(ops[0].what, "fill");
    EXPECT_EQ(ops[0].rect, CRect(100, 50, 300, 250));
    EXPECT_EQ(ops[0].clip, CRect(100, 50, 300, 250));
    // the child at 100 + 20 + 5, clipped to inner's right edge at 100 + 120
    EXPECT_EQ(ops[1].rect, CRect(125, 85, 270, 105));
    EXPECT_EQ(ops[1].clip, CRect(125, 85, 220, 105));
    // the context comes back as it was
    EXPECT_EQ(context.getOffset(), CPoint());
    EXPECT_EQ(context.getAbsoluteClipRect(), CRect(0, 0, 400, 300));
}

TEST_F(DrawTest, OnlyViewsInTheUpdateRectangleDraw)
{
    CRecordingDrawContext context(frame);
    // The update area ends at x 90 and y 40, before outer begins at 100, 50, so not even the
    // background is painted.
    frame->drawRect(&context, CRect(0, 0, 90, 40));  // left of outer
    EXPECT_TRUE(context.ops.empty());

    frame->drawRect(&context, CRect(200, 80, 210, 95));  // the child's area only, inside outer
    std::vector<Op> ops = rects(context);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].clip, CRect(200, 80, 210, 95));
    EXPECT_EQ(ops[1].rect, CRect(125, 85, 270, 105));
    // The clip is the part shared by the update area and the child. The area starts at y 80 but
    // the child at 85, so the top moves down to 85. The rectangle itself is not cut.
    EXPECT_EQ(ops[1].clip, CRect(200, 85, 210, 95));
}

// The child is itself visible but goes undrawn with its hidden parent, and a transparent outer
// leaves out its fill, so nothing at all is recorded.
TEST_F(DrawTest, HiddenViewsAndTransparentContainersDrawNothing)
{
    CRecordingDrawContext context(frame);
    inner->setVisible(false);
    outer->setTransparency(true);
    frame->draw(&context);
    EXPECT_TRUE(context.ops.empty());
}

TEST_F(DrawTest, ContainerBackgroundBitmapComesFromTheMatchingPart)
{
    CBitmap* bitmap = new CBitmap(200, 200);
    outer->setBackground(bitmap);
    bitmap->forget();  // the container holds it
    outer->setBackgroundOffset(CPoint(3, 4));
    CRecordingDrawContext context(frame);
    frame->drawRect(&context, CRect(150, 60, 160, 70));
    auto bitmaps = context.opsOfKind("bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].bitmap, bitmap);
    EXPECT_EQ(bitmaps[0].rect, CRect(150, 60, 160, 70));
    EXPECT_EQ(bitmaps[0].points[0], CPoint(53, 14));  // local (50, 10) plus the offset
    // Drawing and recording leave no extra reference behind: the one that remains is the
    // container's.
    EXPECT_EQ(bitmap->getNbReference(), 1);
}

TEST_F(DrawTest, DirtyViewsAreInvalidatedInFrameCoordinates)
{
    CRect area;
    // Taking the area also empties it, which is why the second call returns false. The test needs
    // this clean start to see only its own changes.
    frame->takeInvalidRect(area);  // what the setup asked for
    EXPECT_FALSE(frame->takeInvalidRect(area));
    EXPECT_FALSE(frame->isDirty());
    child->setDirty(true);
    EXPECT_TRUE(frame->isDirty());
    // Until idle() runs, the child is merely marked. idle() turns the mark into an invalid area
    // and clears it.
    frame->idle();
    EXPECT_FALSE(child->isDirty());
    ASSERT_TRUE(frame->takeInvalidRect(area));
    // The area is the child's whole rectangle moved by 120, 80. It is not cut at inner's right
    // edge of 220.
    EXPECT_EQ(area, CRect(125, 85, 270, 105));
    // a hidden container's dirty children do not count
    child->setDirty(true);
    inner->setVisible(false);
    // Discards what hiding the container asked for.
    frame->takeInvalidRect(area);
    EXPECT_FALSE(frame->isDirty());
}

TEST_F(DrawTest, InvalidAreasUniteAndStayInsideTheFrame)
{
    CRect area;
    frame->takeInvalidRect(area);
    frame->invalidRect(CRect(10, 10, 20, 20));
    frame->invalidRect(CRect(390, 290, 450, 350));
    ASSERT_TRUE(frame->takeInvalidRect(area));
    // The two areas become one rectangle around both, from 10, 10 to 450, 350, which is then cut
    // at the frame's 400, 300.
    EXPECT_EQ(area, CRect(10, 10, 400, 300));
}

TEST_F(DrawTest, ResizingAContainerMovesChildrenByTheirAutosizeFlags)
{
    inner->setAutosizeFlags(kAutosizeRight | kAutosizeBottom);  // grows with outer
    ProbeView* pinned = new ProbeView(CRect(150, 150, 190, 190), "pinned");
    pinned->setAutosizeFlags(kAutosizeLeft | kAutosizeRight | kAutosizeTop | kAutosizeBottom);  // moves
    outer->addView(pinned);
    // Outer grows by 20 in width and 10 in height. Inner's flags move its right and bottom edges
    // only, so it becomes larger. All four edges of the pinned view move, so it shifts and keeps
    // its size of 40 by 40.
    outer->setViewSize(CRect(100, 50, 320, 260));
    EXPECT_EQ(inner->getViewRect(), CRect(20, 30, 140, 100));
    EXPECT_EQ(pinned->getViewRect(), CRect(170, 160, 210, 200));
    EXPECT_EQ(child->getViewRect(), CRect(5, 5, 150, 25));  // no flags: stays
}

// The copy is deep: its child is another object than inner. The copy belongs to no frame, so the
// test has to release it itself.
TEST_F(DrawTest, ACopiedContainerCopiesItsChildren)
{
    CView* copy = outer->newCopy();
    auto* c = dynamic_cast<CViewContainer*>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getNbViews(), 1);
    EXPECT_NE(c->getView(0), inner);
    EXPECT_FALSE(copy->isAttached());
    EXPECT_TRUE(copy->isTypeOf("CViewContainer"));
    EXPECT_TRUE(copy->isTypeOf("CView"));
    copy->forget();
}

TEST_F(DrawTest, ResetClipFollowsTheFramesSize)
{
    CRecordingDrawContext context(frame);
    // The size changes after the context was made. The reset must read it from the frame at that
    // moment, not use the 400 by 300 from the start.
    frame->setSize(500, 350);
    context.setClipRect(CRect(0, 0, 5, 5));
    context.resetClipRect();
    EXPECT_EQ(context.getAbsoluteClipRect(), CRect(0, 0, 500, 350));
}

// A clip rectangle is given relative to the current offset: 0 to 50 at offset 10 is 10 to 60 in
// absolute terms. The saver must restore both values, or the relative clip would come out wrong.
TEST(DrawContextState, SaverRestoresOffsetAndClip)
{
    CRecordingDrawContext context(CRect(0, 0, 100, 100));
    context.setOffset(CPoint(10, 10));
    context.setClipRect(CRect(0, 0, 50, 50));
    {
        CDrawContextStateSaver saver(&context);
        context.setOffset(CPoint(30, 30));
        context.setClipRect(CRect(0, 0, 5, 5));
    }
    EXPECT_EQ(context.getOffset(), CPoint(10, 10));
    CRect clip;
    EXPECT_EQ(context.getClipRect(clip), CRect(0, 0, 50, 50));
    EXPECT_EQ(context.getAbsoluteClipRect(), CRect(10, 10, 60, 60));
}

} // namespace

// Containers and pages: hiding, page switching, the page selector and rounded frames.
#include "CFrame.h"
#include "CRecordingDrawContext.h"
#include "EditorFixture.h"
#include "nPage.h"

using namespace editortest;

namespace {

// Puts containers, pages, a page selector and rounded frames into a real frame and checks what
// they show, draw and accept as input. Drawing goes to a recording context, so the tests read back
// operations and clip rectangles. Pages react to a value each of them is given, the selector
// produces such a value from mouse events, and a rounded frame takes over a new size only when it
// is drawn. Each test gets a fresh frame, released in TearDown.
class Pages : public ::testing::Test {
protected:
    appkit::ScriptedServices services;
    // Reference counted, so it is released with forget and not deleted. The tests hand their views
    // to it with addView and do not release those themselves.
    CFrame* frame = new CFrame(CRect(0, 0, 200, 200), nullptr, nullptr);
    void TearDown() override { frame->forget(); }
};

// Stores the value at the moment of each notification, so both the number of notifications and
// what they carried can be checked.
class Listener : public CControlListener {
public:
    void valueChanged(CControl* control) override { values.push_back(control->getValue()); }
    std::vector<float> values;
};

TEST_F(Pages, OnlyThePageWithTheValueIsShown)
{
    // The three pages share tag 7 and one rectangle and differ only in their page number, 0 to 2.
    nPage* pages[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new nPage(CRect(0, 0, 100, 100), frame, 7, i);
        frame->addView(pages[i]);
    }
    // A page counts as shown only if both flags agree, so one that changes just one of them is
    // caught.
    const auto shown = [&] {
        std::vector<bool> v;
        for (nPage* p : pages)
            v.push_back(p->isVisible() && !p->isHidden());
        return v;
    };
    // Before any value is set, page 0 is the one on view.
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    struct Case {
        float value;
        std::vector<bool> shown;
    };
    // The value has to equal the page number exactly. 3 matches no page, and 0.5 is not rounded to
    // a neighbour, so in both cases nothing is shown.
    const Case cases[] = {{1, {false, true, false}}, {3, {false, false, false}}, {2, {false, false, true}},
        {0, {true, false, false}}, {0.5f, {false, false, false}}};
    for (const Case& c : cases) {
        for (nPage* p : pages)
            p->setValue(c.value);
        EXPECT_EQ(shown(), c.shown) << c.value;
        // A page keeps the value it was given even while it is hidden, which is what lets a later
        // change of page number be applied to it.
        EXPECT_EQ(pages[1]->getValue(), c.value);
    }
    // A new page number applies the current value again.
    for (nPage* p : pages)
        p->setValue(2);
    // Page 0 becomes a second page 2 while the value is 2, so it appears at once without another
    // setValue. Nothing keeps two pages from sharing a number, and both are then shown.
    pages[0]->setPageNumber(2);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(pages[0]->getTag(), 7);
    EXPECT_TRUE(pages[0]->isTypeOf("nPage"));
    EXPECT_TRUE(pages[0]->isTypeOf("CViewContainer"));
}

TEST_F(Pages, APageStandsForTheRectangleItWasMadeWith)
{
    auto* page = new nPage(CRect(10, 10, 60, 40), frame, 1, 0);
    frame->addView(page);
    // The two forms of getViewSize answer differently from here on: without an argument it gives
    // the rectangle from construction, with one it gives the current rectangle. Swapping one for
    // the other changes the result as soon as a page has been resized.
    page->setViewSize(CRect(0, 0, 120, 90));
    EXPECT_EQ(page->getViewSize(), CRect(10, 10, 60, 40));
    CRect now;
    EXPECT_EQ(page->getViewSize(now), CRect(0, 0, 120, 90));
    page->setMouseableArea(CRect(1, 2, 3, 4));
    CRect area;
    EXPECT_EQ(page->getMouseableArea(area), CRect(1, 2, 3, 4));
}

TEST_F(Pages, APageFillsWithItsColourUnlessTransparent)
{
    // The last argument is the fill colour. A colour of 0 makes the page transparent, so the two
    // draws below produce a single filled rectangle.
    auto* filled = new nPage(CRect(0, 0, 50, 50), frame, 1, 0, nullptr, 0xff336699u);
    auto* clear = new nPage(CRect(50, 0, 100, 50), frame, 1, 0, nullptr, 0);
    frame->addView(filled);
    frame->addView(clear);
    EXPECT_FALSE(filled->getTransparency());
    EXPECT_TRUE(clear->getTransparency());
    CRecordingDrawContext context(frame);
    filled->draw(&context);
    clear->draw(&context);
    const auto fills = context.opsOfKind("rect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].fillColour, CColor(0xff336699u));
    EXPECT_EQ(fills[0].style, kDrawFilled);
}

TEST_F(Pages, AHiddenContainerTakesNoInputAndDrawsNothing)
{
    // Added first, so it lies beneath the container. The test point is inside all three views, and
    // the one that takes the press tells whether the container was passed over.
    auto* behind = new ProbeControl(CRect(0, 0, 100, 100), nullptr, 1);
    frame->addView(behind);
    // The last argument makes the container start hidden.
    auto* container = new CGViewContainer(CRect(0, 0, 100, 100), frame, nullptr, true);
    auto* inside = new ProbeControl(CRect(0, 0, 50, 50), nullptr, 2);
    container->addView(inside);
    frame->addView(container);

    CPoint where(10, 10);
    EXPECT_EQ(frame->onMouseDown(where, kLButton), kMouseEventHandled);
    EXPECT_EQ(inside->presses, 0);
    EXPECT_EQ(behind->presses, 1);
    // Ends the press on the view behind, so that the later press is routed afresh.
    frame->onMouseUp(where, kLButton);
    // The container is now called directly, not through the frame, so that it has to refuse the
    // input by itself and does not merely rely on being skipped.
    EXPECT_EQ(container->onMouseDown(where, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(container->onMouseMoved(where, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(container->onMouseUp(where, kLButton), kMouseEventNotHandled);
    EXPECT_FALSE(container->hitTest(where));
    EXPECT_FALSE(container->onWheel(where, 1.f, 0));
    EXPECT_FALSE(container->onWheel(where, kMouseWheelAxisY, 1.f, 0));
    EXPECT_FALSE(container->advanceNextFocusView(nullptr));
    EXPECT_EQ(inside->wheelDistance, 0);

    CRecordingDrawContext context(frame);
    container->draw(&context);
    container->drawRect(&context, CRect(0, 0, 100, 100));
    EXPECT_TRUE(context.ops.empty());

    // Shown again, the child takes the press.
    container->setHidden(false);
    EXPECT_TRUE(container->isVisible());
    // Showing it again must also mark it for redrawing, as nothing was drawn while it was hidden.
    EXPECT_TRUE(container->isDirty());
    EXPECT_EQ(frame->onMouseDown(where, kLButton), kMouseEventHandled);
    EXPECT_EQ(inside->presses, 1);
    EXPECT_TRUE(container->onWheel(where, kMouseWheelAxisY, 1.f, 0));
    EXPECT_EQ(container->getChildList()->view, inside);
}

TEST_F(Pages, ThePageSelectorSetsItsPageWhilePressedOverIt)
{
    Listener listener;
    // Tag 4 and page number 2; the value 1 set next is the page to fall back to when a press is
    // abandoned.
    nPageSelect select(CRect(10, 10, 30, 30), &listener, 4, 2);
    select.setValue(1);
    struct Step {
        int kind;  // 0 down, 1 moved, 2 up
        CPoint where;
        CButtonState buttons;
        CMouseEventResult result;
        float value;
    };
    // The value follows the pointer while the button is held: 2 over the selector, back to 1
    // outside it. A move without a button is not handled and leaves the value alone, even though
    // the point is outside.
    const Step steps[] = {
        {0, {15, 15}, kLButton, kMouseEventHandled, 2},
        {1, {50, 50}, kLButton, kMouseEventHandled, 1},  // dragged out: the old value
        {1, {20, 20}, kLButton, kMouseEventHandled, 2},
        {1, {50, 50}, 0, kMouseEventNotHandled, 2},      // no button: nothing
        {1, {50, 50}, kLButton, kMouseEventHandled, 1},
        {2, {50, 50}, 0, kMouseEventHandled, 1},         // released outside
    };
    for (const Step& s : steps) {
        CPoint p = s.where;
        CMouseEventResult r = s.kind == 0 ? select.onMouseDown(p, s.buttons)
            : s.kind == 1                 ? select.onMouseMoved(p, s.buttons)
                                          : select.onMouseUp(p, s.buttons);
        EXPECT_EQ(r, s.result);
        EXPECT_EQ(select.getValue(), s.value);
    }
    // Six events, one notification: the listener hears only the release, and by then the old value
    // has been restored. Changes during the drag are not reported.
    EXPECT_EQ(listener.values, (std::vector<float>{1}));

    // Pressed and released inside: the page number.
    CPoint in(12, 12);
    select.onMouseDown(in, kLButton);
    select.onMouseUp(in, 0);
    EXPECT_EQ(listener.values, (std::vector<float>{1, 2}));

    // Invisible; copies keep the page number.
    CRecordingDrawContext context(CRect(0, 0, 50, 50));
    // Drawing has to clear the dirty flag even though the selector paints nothing.
    select.setDirty(true);
    select.draw(&context);
    EXPECT_TRUE(context.ops.empty());
    EXPECT_FALSE(select.isDirty());
    CView* copy = select.newCopy();
    EXPECT_TRUE(copy->isTypeOf("nPageSelect"));
    EXPECT_EQ(dynamic_cast<nPageSelect*>(copy)->getPageNumber(), 2);
    // The copy was never added to a container, so the test releases it itself.
    copy->forget();
}

TEST_F(Pages, ARoundedFrameResizesWhenDrawnAndRemakesItsBitmapOnce)
{
    // No bitmap is asked for until the frame has been drawn; the first drawRect creates it.
    auto* rounded = new roundEdgedFrame(CRect(10, 10, 50, 40), frame, 3, 0xff808080u, 0xff202020u, 3, 4);
    auto* child = new ProbeControl(CRect(0, 0, 100, 100), nullptr, 1);
    rounded->addView(child);
    frame->addView(rounded);
    EXPECT_FALSE(rounded->isHidden());
    EXPECT_FALSE(rounded->getTransparency());

    CRecordingDrawContext context(frame);
    rounded->drawRect(&context, CRect(0, 0, 200, 200));
    const CDIB* first = rounded->getFrameBitmap();
    ASSERT_NE(first, nullptr);
    // The bitmap is one pixel larger than the view in each direction: 50-10+1=41 wide and
    // 40-10+1=31 high.
    EXPECT_EQ(first->getWidth(), 41);
    EXPECT_EQ(first->getHeight(), 31);
    auto bitmaps = context.opsOfKind("bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].rect, CRect(10, 10, 50, 40));
    // No background fill: the bitmap is the frame. The child draws clipped to the inside.
    EXPECT_TRUE(context.opsOfKind("rect").empty());

    // A new size is only noted here. Both forms of getViewSize report it at once, but the view
    // rectangle and the bitmap stay as they were until the next draw.
    rounded->setViewSize(CRect(10, 10, 90, 70));
    EXPECT_EQ(rounded->getViewRect(), CRect(10, 10, 50, 40));
    CRect stored;
    EXPECT_EQ(rounded->getViewSize(stored), CRect(10, 10, 90, 70));
    EXPECT_EQ(rounded->getViewSize(), CRect(10, 10, 90, 70));
    EXPECT_EQ(rounded->getFrameBitmap(), first);

    context.ops.clear();
    // This draw applies the noted size before painting, so the new bitmap is 90-10+1=81 wide and
    // is drawn at the new rectangle.
    rounded->drawRect(&context, CRect(0, 0, 200, 200));
    EXPECT_EQ(rounded->getViewRect(), CRect(10, 10, 90, 70));
    const CDIB* second = rounded->getFrameBitmap();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getWidth(), 81);
    bitmaps = context.opsOfKind("bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].rect, CRect(10, 10, 90, 70));

    rounded->drawRect(&context, CRect(0, 0, 200, 200));
    // With the size unchanged, drawing again uses the same bitmap and does not build another.
    EXPECT_EQ(rounded->getFrameBitmap(), second);
}

// Notes the clip rectangle in force at each draw and paints nothing itself, so the context's list
// holds only what the surrounding container drew.
class DrawnProbe : public ProbeControl {
public:
    using ProbeControl::ProbeControl;
    void draw(CDrawContext* context) override
    {
        CRect clip;
        context->getClipRect(clip);
        clips.push_back(clip);
        ++draws;
    }
    int draws = 0;
    std::vector<CRect> clips;
};

TEST_F(Pages, ARoundedFrameClipsItsChildrenInsideTheFrame)
{
    auto* rounded = new roundEdgedFrame(CRect(10, 10, 50, 40), frame, 3, 0xff808080u, 0xff202020u, 3, 4);
    // The child is much larger than the 40 by 30 frame, so the clip it sees is set by the frame
    // and not by its own size.
    auto* child = new DrawnProbe(CRect(0, 0, 100, 100), nullptr, 1);
    rounded->addView(child);
    frame->addView(rounded);
    CRecordingDrawContext context(frame);
    rounded->drawRect(&context, CRect(0, 0, 200, 200));
    // Asserted before the first clip is read. The right and bottom limits that follow are 40-1=39
    // and 30-1=29.
    ASSERT_EQ(child->draws, 1);
    // In the frame's own coordinates: inset by 1 on every side.
    EXPECT_EQ(child->clips[0], CRect(1, 1, 39, 29));
}

TEST_F(Pages, ARoundedFrameOfNoWidthDrawsNothing)
{
    // Left and right are both 10, so there is no width although the height is 30. Neither a bitmap
    // nor a child draw may result from that.
    auto* rounded = new roundEdgedFrame(CRect(10, 10, 10, 40), frame, 3, 0xff808080u, 0xff202020u, 3, 4);
    auto* child = new DrawnProbe(CRect(0, 0, 10, 10), nullptr, 1);
    rounded->addView(child);
    frame->addView(rounded);
    CRecordingDrawContext context(frame);
    rounded->drawRect(&context, CRect(0, 0, 200, 200));
    EXPECT_TRUE(context.ops.empty());
    EXPECT_EQ(child->draws, 0);
    EXPECT_EQ(rounded->getFrameBitmap(), nullptr);

    // Hidden, it draws nothing either.
    rounded->setViewSize(CRect(10, 10, 50, 50));
    rounded->setHidden(true);
    rounded->drawRect(&context, CRect(0, 0, 200, 200));
    EXPECT_TRUE(context.ops.empty());
    // The draw painted nothing, yet it still applied the size noted before it. A hidden frame
    // therefore already has its new rectangle when it is shown.
    EXPECT_EQ(rounded->getViewRect(), CRect(10, 10, 50, 50));
}

} // namespace

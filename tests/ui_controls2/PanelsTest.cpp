// Panels and overlays: what they draw (recorded calls and pixels), which clicks they take, and the
// drags and grips that move or resize things.
#include "ControlHarness.h"
#include "Panels.h"

using namespace controltest;

namespace {

// A control that takes every left click; it shows whether a click passed an overlay.
class ClickProbe : public CControl {
public:
    using CControl::CControl;
    // Buttons are not looked at, so any press counts. The answer asks for no moves or release,
    // which keeps a probe from starting a drag.
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        ++clicks;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    int clicks = 0;
};

// A bitmap of the given size (the caller forgets it).
CDIB* bitmapOf(int width, int height)
{
    auto* dib = new CDIB(width, height, true);
    // Opaque, so that a drawn copy leaves visible pixels.
    dib->fill(0xFF202020u);
    return dib;
}

size_t count(const CRecordingDrawContext& context, const char* kind)
{
    return context.opsOfKind(kind).size();
}

TEST(Tiled, TilesCoverTheWidthAndTinyBitmapsEndTheLoop)
{
    // Tiles start at the control's left edge, 10, and go on while a start lies before the right
    // edge. For 30 in 100 the starts are 10, 40, 70 and 100, with the last tile ending at 130 past
    // the edge at 110. For a width of 90.5 the edge is 100.5, so the tile at 100 is still drawn.
    struct Case {
        int bitmapWidth;
        double controlWidth;
        size_t tiles;
    } cases[] = {
        {30, 100, 4},   // the last tile runs past the right edge
        {200, 100, 1},  // narrower than its bitmap: one tile
        {1, 50, 50},
        {0, 50, 0},     // no pixels across: nothing, and no endless loop
        {30, 90.5, 4},  // the right edge compared with whole numbers
    };
    for (const Case& c : cases) {
        ControlBench bench;
        CDIB* bitmap = bitmapOf(c.bitmapWidth, 12);
        auto* tiled = bench.attach(new nTiled(CRect(10, 10, 10 + c.controlWidth, 22), 3, bitmap, false));
        // Gives up the test's reference. The drawing that follows still uses the bitmap, so the
        // control has to hold a reference of its own.
        bitmap->forget();
        auto context = bench.record(tiled);
        SCOPED_TRACE(c.bitmapWidth);
        ASSERT_EQ(count(*context, "bitmap"), c.tiles);
        // With no tiles the list is empty, and front() and back() must not be called on it.
        if (c.tiles > 0) {
            const auto ops = context->opsOfKind("bitmap");
            EXPECT_EQ(ops.front().rect, CRect(10, 10, 10 + c.bitmapWidth, 22));
            // Tiles touch without gaps: the fourth of width 30 starts at 10 + 30 x 3 = 100.
            EXPECT_DOUBLE_EQ(ops.back().rect.left, 10 + double(c.bitmapWidth) * double(c.tiles - 1));
        }
    }
}

TEST(Tiled, SwallowsClicksUnlessClickThrough)
{
    for (bool through : {false, true}) {
        ControlBench bench;
        // Added before the tiled view and therefore beneath it; a click reaches the probe if the
        // view above lets it through.
        auto* below = bench.attach(new ClickProbe(CRect(0, 0, 100, 100), &bench.listener, 1));
        CDIB* bitmap = bitmapOf(10, 10);
        bench.attach(new nTiled(CRect(0, 0, 100, 100), 2, bitmap, through));
        bitmap->forget();
        // The answer is the same in both cases, since the probe gives it too. The probe's counter
        // tells who took the click.
        EXPECT_EQ(bench.down(50, 50, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(below->clicks, through ? 1 : 0) << through;
    }
}

TEST(Darken, HiddenAtZeroAClickClearsItAndTellsTheListenerOnce)
{
    ControlBench bench;
    auto* below = bench.attach(new ClickProbe(CRect(0, 0, 200, 200), nullptr, 1));
    auto* darken = bench.attach(new nDarken(CRect(0, 0, 200, 200), 9, &bench.listener, 204, 0, true));
    EXPECT_FALSE(darken->isVisible());
    // At value 0 the overlay is out of the way and the click lands on the probe, with no report to
    // the listener.
    bench.down(10, 10, kLButton);
    EXPECT_EQ(below->clicks, 1);
    EXPECT_EQ(bench.listener.kinds(), "");

    darken->setValue(1);
    EXPECT_TRUE(darken->isVisible());
    EXPECT_EQ(bench.down(10, 10, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(below->clicks, 1);
    // The click set the value back to 0 and reported it once, without a Begin or End around it.
    EXPECT_EQ(bench.listener.script(), "V0");
    // Still visible but drawing nothing, and no longer in the way.
    EXPECT_TRUE(darken->isVisible());
    EXPECT_TRUE(bench.record(darken)->ops.empty());
    bench.down(10, 10, kLButton);
    EXPECT_EQ(below->clicks, 2);
    // The log is unchanged: the last click went to the probe and caused no second report.
    EXPECT_EQ(bench.listener.script(), "V0");
}

TEST(Darken, WithoutAListenerAClickOnlyClearsIt)
{
    ControlBench bench;
    // The same overlay with no listener: the click must clear the value without calling one.
    auto* darken = bench.attach(new nDarken(CRect(0, 0, 50, 50), 9, nullptr, 204, 0, true));
    darken->setValue(1);
    EXPECT_EQ(bench.down(10, 10, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(darken->getValue(), 0.f);
}

TEST(Darken, FillsPremultipliedGreyOverTheRectangleOnly)
{
    // alpha 204, grey 0 over white leaves 255 x (1 - 204/255) = 51 per channel.
    PixelCanvas canvas(40, 40, 0xFFFFFFFFu);
    nDarken darken(CRect(10, 10, 30, 20), 1, nullptr, 204, 0, true);
    darken.setValue(1);
    darken.draw(&canvas.context());
    // 51 is 0x33 in each colour channel, and the result over opaque white stays opaque.
    EXPECT_EQ(canvas.at(15, 15), 0xFF333333u);
    EXPECT_EQ(canvas.inkBounds(), CRect(10, 10, 30, 20));

    // The OpenGL context draws the rectangle itself, in the darkening colour.
    FakeGLContext gl(CRect(0, 0, 40, 40), 1, 1);
    darken.draw(&gl);
    ASSERT_EQ(count(gl, "rect"), 1u);
    // The alpha of 204 is 0xCC in the top byte and the grey 0 fills the other three.
    EXPECT_EQ(gl.ops[0].fillColour.value, 0xCC000000u);
    EXPECT_EQ(gl.ops[0].style, kDrawFilled);
}

TEST(Darken, TranslucentFillOutlinesOnlyForStrokedStyles)
{
    // The translucent fill is recorded as one bitmap for all three styles. The outline is a
    // separate rectangle, recorded where the style includes a stroke.
    struct Case {
        CDrawStyle style;
        size_t strokes;
    } cases[] = {{kDrawFilled, 0}, {kDrawStroked, 1}, {kDrawFilledAndStroked, 1}};
    for (const Case& c : cases) {
        CRecordingDrawContext context(CRect(0, 0, 50, 50));
        // The function takes no colour argument; it uses the context's fill colour, which has to
        // be set beforehand.
        context.setFillColor(CColor(0x80000000u));
        fillTranslucentRect(&context, CRect(5, 5, 25, 15), c.style);
        EXPECT_EQ(count(context, "bitmap"), 1u);
        EXPECT_EQ(count(context, "rect"), c.strokes);
    }
    CRecordingDrawContext context(CRect(0, 0, 50, 50));
    // Half a unit across leaves no whole pixel for a bitmap, so nothing at all is recorded.
    fillTranslucentRect(&context, CRect(5, 5, 5.5, 15), kDrawFilled);  // under one pixel wide
    EXPECT_TRUE(context.ops.empty());
}

TEST(BypassOverlay, GreyNeverTakesAClickAndShowsItsCaptionOnlyWhileOn)
{
    ControlBench bench;
    auto* below = bench.attach(new ClickProbe(CRect(0, 0, 300, 200), nullptr, 1));
    auto* grey = bench.attach(new nBypassOverlay(CRect(0, 0, 300, 200), 4, fakeFont(), 0xff481313, "BYPASSED", true));
    // Tried both off and on: the probe must get both clicks, which makes two.
    for (float v : {0.f, 1.f}) {
        grey->setValue(v);
        bench.down(100, 100, kLButton);
    }
    EXPECT_EQ(below->clicks, 2);

    bench.text.clear();
    // At 0 the caption is left out. Turning the value to 1 brings the text and the grey fill in
    // the next drawing.
    grey->setValue(0);
    bench.record(grey);
    EXPECT_TRUE(bench.text.calls().empty());
    grey->setValue(1);
    auto context = bench.record(grey);
    ASSERT_EQ(bench.text.calls().size(), 1u);
    const auto call = bench.text.calls()[0];
    EXPECT_EQ(call.text, "BYPASSED");
    EXPECT_EQ(call.hAlign, 1);
    EXPECT_TRUE(call.vCentre);
    EXPECT_EQ(call.size, 48.f);
    EXPECT_EQ(call.colour, 0xff481313u);
    EXPECT_NE(call.slot, nullptr);
    EXPECT_EQ(context->opsOfKind("bitmap").size(), 1u);  // the grey fill
}

TEST(BypassOverlay, WithoutClickThroughItSwallowsClicksWhileShown)
{
    ControlBench bench;
    auto* below = bench.attach(new ClickProbe(CRect(0, 0, 300, 200), nullptr, 1));
    auto* overlay = bench.attach(new nBypassOverlay(CRect(0, 0, 300, 200), 4, fakeFont(), 0xff481313, "X", false));
    overlay->setValue(1);
    EXPECT_EQ(bench.down(100, 100, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(below->clicks, 0);
    // Unlike nDarken, this overlay keeps its value when clicked, so it stays on until something
    // else turns it off.
    EXPECT_EQ(overlay->getValue(), 1.f);
}

TEST(Separator, OneLineBelowTheTopInItsColour)
{
    // The colour is read with red and blue the other way round: 0x112233 is recorded as
    // 0xFF332211, with full alpha added.
    nSeparator separator(CRect(10, 20, 110, 22), 0x112233);
    CRecordingDrawContext context(CRect(0, 0, 200, 200));
    separator.draw(&context);
    ASSERT_EQ(count(context, "line"), 1u);
    // The top is 20 and the line lies one unit lower, at 21, across the box's full width.
    EXPECT_EQ(context.ops[0].rect, CRect(10, 21, 110, 21));
    EXPECT_EQ(context.ops[0].frameColour.value, 0xFF332211u);
    EXPECT_EQ(separator.getTag(), -1);
}

TEST(DraggablePage, DraggingStaysInsideTheFrame)
{
    // The page is 200 x 100 and starts at (50, 50). Sideways, 100 units must stay in view, so its
    // left edge runs from -100 to 480 - 100 = 380. Vertically the whole page stays inside, so its
    // top runs from 0 to 370 - 100 = 270. Fractions are dropped: 10.7 moves it by 10 and 5.2 by 5.
    struct Case {
        double dx, dy;
        CRect expected;
    } cases[] = {
        {1000, 0, CRect(380, 50, 580, 150)},   // 100 units left inside on the right
        {-1000, 0, CRect(-100, 50, 100, 150)}, // and on the left
        {0, -500, CRect(50, 0, 250, 100)},     // the top stops at 0
        {0, 1000, CRect(50, 270, 250, 370)},
        {10.7, 5.2, CRect(60, 55, 260, 155)},  // whole units, truncated
    };
    for (const Case& c : cases) {
        ControlBench bench;  // a 480 x 370 frame
        auto* page = bench.attach(new nDraggablePageTiled(CRect(50, 50, 250, 150), bench.frame, 3, 0, nullptr));
        EXPECT_EQ(bench.down(100, 100, kLButton), kMouseEventHandled);
        EXPECT_TRUE(page->isDragging());
        bench.move(100 + c.dx, 100 + c.dy, kLButton);
        EXPECT_EQ(page->getViewRect(), c.expected) << c.dx << " " << c.dy;
        CRect area;
        // The mouse area has to move with the page; otherwise clicks would still be looked for at
        // the old place.
        EXPECT_EQ(page->getMouseableArea(area), c.expected);
        bench.up(100 + c.dx, 100 + c.dy, kLButton);
        EXPECT_FALSE(page->isDragging());
    }
}

TEST(DraggablePage, AClickAChildTakesStartsNoDrag)
{
    ControlBench bench;
    auto* page = bench.attach(new nDraggablePageTiled(CRect(50, 50, 250, 150), bench.frame, 3, 0, nullptr));
    // The child's box is relative to the page, so in the frame it covers 50 to 70 and the click at
    // (55, 55) hits it.
    auto* child = new ClickProbe(CRect(0, 0, 20, 20), nullptr, 1);
    page->addView(child);
    bench.down(55, 55, kLButton);
    EXPECT_EQ(child->clicks, 1);
    EXPECT_FALSE(page->isDragging());
    // A hidden page takes nothing.
    page->setHidden(true);
    CPoint where(100, 100);
    // Called on the page itself, so the refusal is the page's own and not the frame passing over a
    // hidden view.
    EXPECT_EQ(page->onMouseDown(where, kLButton), kMouseEventNotHandled);
}

TEST(DraggablePage, BackgroundIsTopMiddleCopiesAndBottom)
{
    // The top and bottom 50 rows of the bitmap are drawn once each and the rows between them are
    // repeated. A 150-row bitmap has 50 such rows, and 200 units of a 300-unit page are left to
    // fill, hence four copies. With 60 rows the copies start at 50, 110, 170 and 230, and the last
    // is cut at 250.
    struct Case {
        int bitmapHeight;
        double pageHeight;
        size_t middleCopies;
    } cases[] = {
        {150, 300, 4},  // copies of 50 rows fill 50..250
        {160, 300, 4},  // copies of 60 rows, the last one cut to 20
        {100, 300, 0},  // a bitmap without middle rows: top and bottom only, the loop ends
        {40, 300, 0},
        {150, 90, 0},   // a short page has no middle
    };
    for (const Case& c : cases) {
        ControlBench bench;
        CDIB* bitmap = bitmapOf(120, c.bitmapHeight);
        auto* page = bench.attach(new nDraggablePageTiled(CRect(0, 0, 200, c.pageHeight), bench.frame, 3, 0, bitmap));
        bitmap->forget();
        auto context = bench.record(page);
        const auto ops = context->opsOfKind("bitmap");
        SCOPED_TRACE(c.bitmapHeight);
        // The 2 stands for the top and bottom pieces, which are drawn even when there is no
        // middle.
        ASSERT_EQ(ops.size(), c.middleCopies + 2);
        EXPECT_EQ(ops.front().rect, CRect(0, 0, 120, 50));
        // On the page of height 90 the bottom piece starts at 40 and so overlaps the top piece.
        EXPECT_EQ(ops.back().rect.top, c.pageHeight - 50);
        // Goes over the middle copies, leaving out the first and last drawing. Each copy is taken
        // from row 50 of the bitmap and must end where the bottom piece begins.
        for (size_t i = 1; i + 1 < ops.size(); ++i) {
            ASSERT_EQ(ops[i].points.size(), 1u);
            EXPECT_EQ(ops[i].points[0], CPoint(0, 50));
            EXPECT_LE(ops[i].rect.bottom, c.pageHeight - 50);
        }
    }
}

TEST(PageR, FirstChildTakesThePageSize)
{
    nPageR page(CRect(0, 0, 100, 50), nullptr, 1, 0);
    auto* first = new CView(CRect(5, 5, 10, 10));
    auto* second = new CView(CRect(5, 5, 10, 10));
    page.addView(first);
    page.addView(second);
    page.setViewSize(CRect(0, 0, 300, 80));
    // The child keeps its own corner (5, 5) and takes over the size: 5 + 300 = 305 and 5 + 80 =
    // 85. The second child is left as it was.
    EXPECT_EQ(first->getViewRect(), CRect(5, 5, 305, 85));
    EXPECT_EQ(second->getViewRect(), CRect(5, 5, 10, 10));
    page.setMouseableArea(CRect(0, 0, 40, 20));
    CRect area;
    // The mouse area is handed on too, shifted by the child's corner: 0 to 40 becomes 5 to 45.
    EXPECT_EQ(first->getMouseableArea(area), CRect(5, 5, 45, 25));
    EXPECT_TRUE(page.isHidden() == false);
    EXPECT_TRUE(page.getTransparency());
}

TEST(Section, DimmedRefusesEverythingBelowItsHeading)
{
    ControlBench bench;
    auto* section = bench.attach(new nSection(CRect(0, 0, 200, 200), bench.frame, 0x102030, 5, 0));
    // The child covers the whole section, heading included, so its counter shows which clicks get
    // past the dimming.
    auto* child = new ClickProbe(CRect(0, 0, 200, 200), nullptr, 1);
    section->addView(child);
    section->setDimmed(true);
    bench.down(50, 10, kLButton);   // the heading still takes clicks
    bench.down(50, 100, kLButton);
    EXPECT_EQ(child->clicks, 1);
    // The section is not hit there at all while dimmed, and the wheel is refused at the same
    // point.
    EXPECT_FALSE(section->hitTest(CPoint(50, 100)));
    EXPECT_TRUE(section->hitTest(CPoint(50, 10)));
    EXPECT_FALSE(section->onWheel(CPoint(50, 100), kMouseWheelAxisY, 1.f, 0));

    auto context = bench.record(section);
    const auto fills = context->opsOfKind("rect");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].fillColour.value, 0xFF302010u);  // the section's colour, 0xRRGGBB read
    const auto dim = context->opsOfKind("bitmap");
    ASSERT_EQ(dim.size(), 1u);
    // The dimming layer starts at 24 and leaves the heading above it bright, matching the area
    // that still takes clicks.
    EXPECT_EQ(dim[0].rect, CRect(0, 24, 200, 200));

    section->setDimmed(false);
    bench.down(50, 100, kLButton);
    EXPECT_EQ(child->clicks, 2);
}

TEST(Section, DistributesTheChildrenAfterTheFirst)
{
    nSection section(CRect(0, 0, 100, 128), nullptr, 0, 1, 1);
    CView* views[3];
    // A reference to the array's pointer, so the new view is stored in views as well as added to
    // the section.
    for (auto*& v : views) {
        v = new CView(CRect(0, 0, 10, 10));
        section.addView(v);
    }
    // The change of size triggers the distribution. With two views after the first the step is
    // (228 - 28) / 2 = 100, which puts them at 30 and 130; they move but keep their height.
    section.setViewSize(CRect(0, 0, 100, 228));
    // i-th after the first: 30 + i x (228 - 28) / 2.
    EXPECT_EQ(views[0]->getViewRect().top, 0);
    EXPECT_EQ(views[1]->getViewRect().top, 30);
    EXPECT_EQ(views[2]->getViewRect().top, 130);
    EXPECT_EQ(views[2]->getViewRect().height(), 10);
}

TEST(ResizeBox, ReportsMovesInPixelsAndSetsCursors)
{
    ControlBench bench;
    bench.attach(new nResizeBox(CRect(400, 300, 420, 320), &bench.listener, 506));
    bench.move(410, 310, 0);  // enters
    bench.down(410, 310, kLButton);
    // The move of 7.8 is reported as 7. The next report, -2, is counted from the previous position
    // and not from the press; together they make 5, the whole way from 410 to 415. The vertical
    // unit is not reported.
    bench.move(417.8, 311, kLButton);
    bench.move(415, 311, kLButton);
    bench.up(415, 311, kLButton);
    bench.move(300, 100, 0);  // leaves
    EXPECT_EQ(bench.listener.script(), "V7 V-2");
    // The cursor changes on entering and on leaving; the drag in between adds no change.
    EXPECT_EQ(bench.cursorLog(), (std::vector<std::string>{"shape 2", "shape 0"}));
}

TEST(ResizeBox, DisabledDrawsNothingAndIgnoresClicks)
{
    ControlBench bench;
    auto* box = bench.attach(new nResizeBox(CRect(400, 300, 420, 320), &bench.listener, 506));
    auto context = bench.record(box);
    const auto lines = context->opsOfKind("line");
    ASSERT_EQ(lines.size(), 4u);
    // The rectangle holds the line's two end points, so top may exceed bottom: this diagonal runs
    // from (403, 320) up to (420, 303).
    EXPECT_EQ(lines[1].rect, CRect(403, 320, 420, 303));
    EXPECT_EQ(lines[0].frameColour.value, 0xff7f7f7fu);
    box->setDisabled(true);
    EXPECT_TRUE(bench.record(box)->ops.empty());
    // The disabled box still takes the click, but the answer asks for no moves, so no resizing can
    // follow.
    EXPECT_EQ(bench.down(410, 310, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
}

TEST(ResizeBoxXY, HorizontalUnderItsTagThenVerticalUnderTheSecond)
{
    ControlBench bench;
    auto* box = bench.attach(new nResizeBoxXY(CRect(400, 300, 420, 320), &bench.listener, 506, 507));
    bench.move(410, 310, 0);
    bench.down(410, 310, kLButton);
    // 3 to the right and 4 up: two reports from one move, the horizontal one first, with up
    // counted as negative.
    bench.move(413, 306, kLButton);
    const auto events = bench.listener.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].tag, 506);
    EXPECT_EQ(events[0].value, 3.f);
    EXPECT_EQ(events[1].tag, 507);
    EXPECT_EQ(events[1].value, -4.f);
    // The second tag is used just for the vertical report; afterwards the box carries its first
    // tag again.
    EXPECT_EQ(box->getTag(), 506);
    EXPECT_EQ(bench.cursorLog().front(), "shape 4");
}

TEST(Logo, ChoosesItsBitmapByContextScale)
{
    CDIB* one = bitmapOf(20, 10);
    CDIB* two = bitmapOf(40, 20);
    // Marks the 40 x 20 pixels as the double-resolution picture of the same 20 x 10 box.
    two->scale = 2;
    nLogo logo(CRect(0, 0, 20, 10), nullptr, 1, 2, one, two);
    // Has no bitmap for scale 1, to show that the other one is used in its place.
    nLogo onlyTwo(CRect(0, 0, 20, 10), nullptr, 1, 2, nullptr, two);
    struct Case {
        nLogo* logo;
        float backing;
        bool gl;
        const CBitmap* expected;
    } cases[] = {
        {&logo, 1, false, one},
        {&logo, 1, true, one},
        {&logo, 2, true, two},
        {&onlyTwo, 1, false, two},
    };
    for (const Case& c : cases) {
        FakeGLContext gl(CRect(0, 0, 50, 50), 1, c.backing);
        CRecordingDrawContext plain(CRect(0, 0, 50, 50));
        CRecordingDrawContext& context = c.gl ? gl : plain;
        c.logo->draw(&context);
        ASSERT_EQ(context.ops.size(), 1u);
        EXPECT_EQ(context.ops[0].bitmap, c.expected);
    }
    // The comparisons above need both bitmaps, so the test's references are given up after the
    // loop.
    one->forget();
    two->forget();
}

TEST(Logo, SelectsItsPageOnRelease)
{
    ControlBench bench;
    bench.attach(new nLogo(CRect(0, 0, 20, 10), &bench.listener, 30, 2, nullptr, nullptr));
    bench.click(5, 5, kLButton);
    // The reported value is the page number given to the constructor, 2.
    EXPECT_EQ(bench.listener.script(), "V2");
}

TEST(SelectorTab, AClickFlipsItAndTheLookFollows)
{
    ControlBench bench;
    auto* tab = bench.attach(new selectorTab(CRect(0, 0, 100, 20), &bench.listener, 12, 1, "EQ", fakeFont()));
    // The order matters: one tab is clicked twice, so the first step turns it on and the second
    // off again.
    struct Step {
        float value;
        uint32_t captionColour, crossColour;
    } steps[] = {{1, 0x848484, 0x5785a6}, {0, 0x4a4a4a, 0x1d3950}};
    for (const Step& s : steps) {
        EXPECT_EQ(bench.down(50, 10, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(tab->getValue(), s.value);
        bench.text.clear();
        // A fresh canvas for each step, so that ink from the first look cannot count for the
        // second. The captions are read from the bench's text record instead.
        PixelCanvas canvas(120, 40);
        tab->draw(&canvas.context());
        const auto calls = bench.text.calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].text, "EQ");
        EXPECT_EQ(calls[0].rect.left, 14);
        EXPECT_EQ(calls[0].colour, s.captionColour);
        EXPECT_EQ(calls[1].text, "X");
        EXPECT_EQ(calls[1].hAlign, 2);
        // The cross ends 14 units before the right edge, the same margin as the caption has on the
        // left.
        EXPECT_EQ(calls[1].rect.right, 86);
        EXPECT_EQ(calls[1].colour, s.crossColour);
        // One unit more than the tab's box on the right and at the bottom is allowed, for an
        // outline drawn on those edges.
        EXPECT_EQ(canvas.inkOutside(CRect(0, 0, 101, 21)), 0);
        EXPECT_GT(canvas.inkInside(CRect(0, 0, 101, 21)), 0);
    }
    EXPECT_EQ(bench.listener.script(), "V1 V0");
}

TEST(BandGroup, DoubleClickSwitchesTheBandThroughATagUpdate)
{
    ControlBench bench;
    auto* band = bench.attach(new bandGroup(CRect(0, 0, 120, 237), &bench.listener, bench.frame, 44));
    EXPECT_EQ(band->getHeaderHeight(), 23);
    // A single click is left unhandled and changes nothing; the double click switches the band and
    // sends exactly one event.
    EXPECT_EQ(bench.down(60, 100, kLButton), kMouseEventNotHandled);  // a single click
    EXPECT_EQ(bench.down(60, 100, kLButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(band->getValue(), 1.f);
    const auto events = bench.listener.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].tag, 44);
    EXPECT_EQ(events[0].value, 1.f);

    band->setDisabled(true);
    // While disabled, the double click is still taken but neither turns the band off nor leaves it
    // to a view below.
    EXPECT_EQ(bench.down(60, 100, kLButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(band->getValue(), 1.f);
}

TEST(BandGroup, OffDrawsThePlateWithoutChildrenAndTheHeaderShowsTheState)
{
    ControlBench bench;
    auto* band = bench.attach(new bandGroup(CRect(0, 0, 120, 237), nullptr, bench.frame, 44));
    band->setHeaderColour(0x336699);
    // The child draws a line, so the number of recorded lines tells whether the band drew its
    // children: none while off, one while on.
    auto* child = new nSeparator(CRect(10, 100, 100, 102), 0xffffff);
    band->addView(child);
    auto off = bench.record(band);
    EXPECT_EQ(off->opsOfKind("line").size(), 0u);
    EXPECT_EQ(off->opsOfKind("bitmap").size(), 3u);
    EXPECT_EQ(band->getHeaderLayer()->getPixel(10, 10), 0xFF202020u);

    band->setValue(1);
    auto on = bench.record(band);
    EXPECT_EQ(on->opsOfKind("line").size(), 1u);
    // This colour is used in the order given, 0x336699, unlike the one passed to nSeparator, whose
    // outer bytes change places. While off, the bar showed the dark grey instead.
    EXPECT_EQ(band->getHeaderLayer()->getPixel(10, 10), 0xFF336699u);
    // The softened corner and the line under the bar.
    EXPECT_LT(band->getHeaderLayer()->getPixel(0, 0) >> 24, 0x10u);
    // The header is 23 rows high, so row 22 is its last. The mask drops the alpha, and just the
    // colour of the line is compared.
    EXPECT_EQ(band->getHeaderLayer()->getPixel(10, 22) & 0xFFFFFFu, 0x202020u);
}

TEST(PlatesAndLogos, DrawInsideTheirRectangle)
{
    // Pixels appear inside each view's box and nowhere else.
    ControlBench bench;
    PixelCanvas canvas(200, 120);
    TrackPage track(CRect(20, 10, 120, 90), nullptr, 1);
    // The update rectangle is the whole canvas, larger than the page, so it is the page itself
    // that must keep its drawing within its box.
    track.drawRect(&canvas.context(), CRect(0, 0, 200, 120));
    EXPECT_GT(canvas.inkInside(CRect(20, 10, 120, 90)), 0);
    EXPECT_EQ(canvas.inkOutside(CRect(20, 10, 120, 90)), 0);
    // The page starts at 20, so its x of 5 is 25 on the canvas; the point five units further right
    // lies off the line.
    EXPECT_NE(canvas.at(25, 50), canvas.at(30, 50));  // the bracket line at x = 5

    // Removes the page's pixels, which would otherwise count as ink outside the logo's box.
    canvas.clear();
    nTTLogo logo(CRect(10, 10, 110, 40), nullptr, 1, 3, fakeFont(), "Z", "Quintara");
    logo.draw(&canvas.context());
    EXPECT_EQ(canvas.at(20, 20), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.inkOutside(CRect(10, 10, 110, 40)), 0);
    const auto calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].rect.left, 10 + 35.5 + 2);
    // The two texts are drawn with different slots, so neither takes the place of the other.
    EXPECT_NE(calls[0].slot, calls[1].slot);
}

} // namespace

// Pixel probes of the drawing context's primitives on an offscreen surface: fills with offset,
// clip and premultiplied colours, clipped wide lines, polygons and the free line and rectangle
// helpers.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "CGLContext.h"
#include "GLTestScene.h"

using namespace gltest;

namespace {

// The three channels all differ, so a swapped channel order would fail the exact colour
// comparisons.
constexpr CColor kRed = CColor::fromRGBA(200, 10, 20);
constexpr CColor kWhite = CColor::fromRGBA(255, 255, 255);

} // namespace

// Draws one filled rectangle per case on a fresh surface and compares it with the expected device
// pixels.
TEST(GLDrawRect, FillsTheRectangleWithOffsetAndClipInDevicePixels)
{
    struct Case {
        const char* what;
        float backingScale;
        float drawScale;
        CPoint offset;
        CRect clip; // local units; empty: none
        CRect rect;
        CRect expected; // device pixels
    };
    // The offset is added before the drawing scale is applied: in the last case the left edge is
    // (5 + 1) x 2 = 12 and the bottom (10 + 1) x 2 = 22. The clip moves with the offset: in "clip
    // and offset" it covers x from 10 to 13 and cuts the rectangle, which runs from 10 to 30.
    const Case cases[] = {
        {"plain", 1, 1, {}, {}, {5, 5, 15, 10}, {5, 5, 15, 10}},
        {"offset", 1, 1, {10, 4}, {}, {5, 5, 15, 10}, {15, 9, 25, 14}},
        {"clipped", 1, 1, {}, {8, 0, 40, 7}, {5, 5, 15, 10}, {8, 5, 15, 7}},
        {"clip and offset", 1, 1, {10, 0}, {0, 0, 3, 30}, {0, 5, 20, 10}, {10, 5, 13, 10}},
        {"backing scale 2", 2, 1, {}, {}, {5, 5, 15, 10}, {10, 10, 30, 20}},
        {"drawing scale 2", 1, 2, {1, 1}, {}, {5, 5, 15, 10}, {12, 12, 32, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawTarget t(40, 30, c.backingScale);
        ASSERT_TRUE(t.ok());
        t.ctx().setScale(c.drawScale);
        t.ctx().setOffset(c.offset);
        // An empty rectangle in the table means that no clip is set at all, not a clip that hides
        // everything.
        if (!c.clip.isEmpty())
            t.ctx().setClipRect(c.clip);
        t.ctx().setFillColor(kRed);
        t.ctx().drawRect(c.rect, kDrawFilled);
        glp::PixelImage image = t.read();
        const CRect& e = c.expected;
        const int inside = int(e.width() * e.height());
        EXPECT_EQ(countPixels(image, int(e.left), int(e.top), int(e.right), int(e.bottom),
                              [](uint32_t p) { return p == rgb(200, 10, 20); }),
                  inside);
        // The same count over the whole image shows that nothing was drawn outside the expected
        // area.
        EXPECT_EQ(countPixels(image, 0, 0, image.width, image.height, notBlack), inside);
    }
}

TEST(GLDrawRect, HalfTransparentFillIsPremultipliedAndTheClippedOutlineRunsAlongTheClip)
{
    DrawTarget t(40, 30);
    ASSERT_TRUE(t.ok());
    t.ctx().setClipRect(CRect(0, 0, 20, 30));
    t.ctx().setFillColor(CColor::fromRGBA(200, 100, 50, 128));
    t.ctx().setFrameColor(kWhite);
    t.ctx().drawRect(CRect(5, 5, 35, 25), kDrawFilledAndStroked);
    glp::PixelImage image = t.read();
    EXPECT_EQ(image.pixel(12, 15), rgb(100, 50, 25)); // each channel x 128 / 255, onto black
    // The outline follows the clip edge at x = 20, not the rectangle's right edge at 35.
    auto white = [](uint32_t p) { return p == rgb(255, 255, 255); };
    // The window is three columns wide, so the outline may fall on either side of x = 20; its 14
    // rows leave some slack above the limit of 10.
    EXPECT_GT(countPixels(image, 18, 8, 21, 22, white), 10);
    EXPECT_EQ(countPixels(image, 21, 0, 40, 30, notBlack), 0);
    EXPECT_GT(countPixels(image, 5, 4, 20, 7, white), 10); // top edge
}

// Covers zero width, zero height and a rectangle beyond the clip. Stroking is on as well, since an
// outline could show up even where there is no area to fill.
TEST(GLDrawRect, EmptyOrWhollyClippedRectanglesDrawNothing)
{
    DrawTarget t(20, 20);
    ASSERT_TRUE(t.ok());
    t.ctx().setFillColor(kRed);
    t.ctx().setFrameColor(kWhite);
    t.ctx().drawRect(CRect(5, 5, 5, 15), kDrawFilledAndStroked);
    t.ctx().drawRect(CRect(5, 5, 15, 5), kDrawFilledAndStroked);
    t.ctx().setClipRect(CRect(0, 0, 4, 4));
    t.ctx().drawRect(CRect(5, 5, 15, 15), kDrawFilledAndStroked);
    glp::PixelImage image = t.read();
    EXPECT_EQ(countPixels(image, 0, 0, 20, 20, notBlack), 0);
}

TEST(GLLines, WideLinesAreBackingScaleTimesTheLineWidthAndClipped)
{
    DrawTarget t(40, 40, 2.0f);
    ASSERT_TRUE(t.ok());
    t.ctx().setFrameColor(kWhite);
    t.ctx().setLineWidth(3);
    t.ctx().setClipRect(CRect(10, 0, 30, 40));
    t.ctx().moveTo(CPoint(0, 20));
    t.ctx().lineTo(CPoint(40, 20));
    EXPECT_EQ(t.ctx().getPenPosition(), CPoint(40, 20)); // the unclipped end
    glp::PixelImage image = t.read();
    auto lit = [](uint32_t p) { return p == rgb(255, 255, 255); };
    // A single column in the middle of the line, counted over the full height, gives the exact
    // thickness.
    EXPECT_EQ(countPixels(image, 40, 0, 41, 80, lit), 6); // 3 x 2 device pixels across
    // The clip from 10 to 30 is 20 to 60 in device pixels; one column at each end is left out of
    // the dark checks to allow for rounding at the cut.
    EXPECT_EQ(countPixels(image, 0, 0, 19, 80, notBlack), 0);
    EXPECT_EQ(countPixels(image, 61, 0, 80, 80, notBlack), 0);
    // The full line would be 40 columns x 6 rows = 240 pixels; the limit of 180 leaves room at the
    // ends.
    EXPECT_GT(countPixels(image, 20, 37, 60, 43, lit), 30 * 6);
}

TEST(GLLines, SegmentsWhollyOutsideTheClipDrawNothingButMoveThePen)
{
    struct Case {
        const char* what;
        CPoint from, to;
    };
    const Case cases[] = {
        {"both left", {0, 5}, {8, 25}},
        {"both above", {12, -10}, {28, -1}},
        {"both right and below", {35, 35}, {39, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawTarget t(40, 40);
        ASSERT_TRUE(t.ok());
        t.ctx().setFrameColor(kWhite);
        t.ctx().setOffset(CPoint(1, 1));
        t.ctx().setClipRect(CRect(10, 0, 30, 30));
        t.ctx().moveTo(c.from);
        t.ctx().lineTo(c.to);
        // The pen is kept with the offset already added: a line to (8, 25) leaves it at (9, 26),
        // even though nothing was drawn.
        EXPECT_EQ(t.ctx().getPenPosition(), CPoint(c.to.x + 1, c.to.y + 1));
        EXPECT_EQ(countPixels(t.read(), 0, 0, 40, 40, notBlack), 0);
    }
}

TEST(GLLines, DiagonalLinesAreCutAtTheClipEdges)
{
    DrawTarget t(40, 40);
    ASSERT_TRUE(t.ok());
    t.ctx().setFrameColor(kWhite);
    t.ctx().setClipRect(CRect(10, 10, 30, 30));
    t.ctx().moveTo(CPoint(0, 0));
    t.ctx().lineTo(CPoint(40, 40));
    glp::PixelImage image = t.read();
    // Rows 9 and 30, next to the clip edges at 10 and 30, are left unchecked, as the cut may round
    // into them.
    EXPECT_EQ(countPixels(image, 0, 0, 40, 9, notBlack), 0);
    EXPECT_EQ(countPixels(image, 0, 31, 40, 40, notBlack), 0);
    EXPECT_NE(image.pixel(20, 20), 0xFF000000u);
}

TEST(GLLines, DrawLinesUsesAbsoluteCoordinatesAndOnePixelWidth)
{
    DrawTarget t(40, 40);
    ASSERT_TRUE(t.ok());
    t.ctx().setFrameColor(kWhite);
    // Line width, offset and clip are set to values that would visibly change the result if
    // drawLines used any of them.
    t.ctx().setLineWidth(5);
    t.ctx().setOffset(CPoint(10, 10));
    t.ctx().setClipRect(CRect(0, 0, 1, 1));
    // Two points make one segment, and the 2 passed below counts segments, not points. The .5
    // coordinates run through pixel centres, so each line lights exactly one row or column.
    const CPoint points[4] = {CPoint(2, 5.5), CPoint(30, 5.5), CPoint(20.5, 20), CPoint(20.5, 38)};
    t.ctx().drawLines(points, 2);
    glp::PixelImage image = t.read();
    EXPECT_EQ(countPixels(image, 0, 5, 40, 6, notBlack), 28);
    // The vertical segment lights 18 pixels from y = 20 to 38; the extra one is where the
    // horizontal line crosses this column in row 5.
    EXPECT_EQ(countPixels(image, 20, 0, 21, 40, notBlack), 18 + 1);
    EXPECT_EQ(countPixels(image, 0, 0, 40, 40, notBlack), 28 + 18);
}

TEST(GLPolygon, FillsStrokesAndDrawsNothingWithAPointOutsideTheClip)
{
    const CPoint triangle[3] = {CPoint(5, 5), CPoint(35, 5), CPoint(20, 30)};
    const CPoint square[4] = {CPoint(5, 5), CPoint(15, 5), CPoint(15, 15), CPoint(5, 15)};
    {
        SCOPED_TRACE("filled triangle with offset");
        DrawTarget t(60, 40);
        ASSERT_TRUE(t.ok());
        t.ctx().setOffset(CPoint(20, 0));
        t.ctx().setFillColor(kRed);
        t.ctx().drawPolygon(triangle, 3, kDrawFilled);
        glp::PixelImage image = t.read();
        EXPECT_EQ(image.pixel(40, 12), rgb(200, 10, 20));
        // Inside the triangle if the offset were ignored, but left of it once it is moved by 20.
        EXPECT_EQ(image.pixel(20, 12), 0xFF000000u);
        // Inside the bounding box but outside the slanted left side, which is near x = 39 at this
        // height.
        EXPECT_EQ(image.pixel(26, 28), 0xFF000000u);
    }
    {
        SCOPED_TRACE("a quad of four points");
        DrawTarget t(20, 20);
        ASSERT_TRUE(t.ok());
        t.ctx().setFillColor(kRed);
        t.ctx().drawPolygon(square, 4, kDrawFilled);
        // 10 x 10 pixels in the exact colour: the square has no gaps.
        EXPECT_EQ(countPixels(t.read(), 0, 0, 20, 20, [](uint32_t p) { return p == rgb(200, 10, 20); }), 100);
    }
    {
        SCOPED_TRACE("stroked only");
        DrawTarget t(20, 20);
        ASSERT_TRUE(t.ok());
        t.ctx().setFrameColor(kWhite);
        t.ctx().drawPolygon(square, 4, kDrawStroked);
        glp::PixelImage image = t.read();
        EXPECT_EQ(image.pixel(10, 10), 0xFF000000u);
        EXPECT_GT(countPixels(image, 4, 4, 16, 16, notBlack), 30);
    }
    {
        SCOPED_TRACE("one point a pixel outside the clip");
        DrawTarget t(40, 40);
        ASSERT_TRUE(t.ok());
        t.ctx().setOffset(CPoint(2, 2));
        // The tip of the triangle is at y = 30, one below the clip's bottom of 29. The polygon is
        // not cut to the clip; a single point outside drops all of it, fill and outline.
        t.ctx().setClipRect(CRect(5, 5, 35, 29));
        t.ctx().setFillColor(kRed);
        t.ctx().drawPolygon(triangle, 3, kDrawFilledAndStroked);
        EXPECT_EQ(countPixels(t.read(), 0, 0, 40, 40, notBlack), 0);
        t.ctx().setClipRect(CRect(5, 5, 35, 30)); // bounds count as inside
        t.ctx().drawPolygon(triangle, 3, kDrawFilled);
        // The surface was still black after the refused polygon, so these pixels come from the
        // second call alone.
        EXPECT_GT(countPixels(t.read(), 0, 0, 40, 40, notBlack), 100);
    }
}

TEST(GLHelpers, ThickLineIsSolidInsideFeatheredAtTheEdgesAndRestoresTheBlend)
{
    DrawTarget t(40, 40);
    ASSERT_TRUE(t.ok());
    glDrawThickLine(&t.ctx(), 255, 255, 255, 5, 20.25f, 35, 20.25f, 4, 1);
    GLint source = 0, destination = 0;
    // The helper must leave the blend function for premultiplied colours in place, or whatever is
    // drawn next would blend wrongly.
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    glp::PixelImage image = t.read();
    // Width 4: solid from 18.75 to 21.75, fading to nothing at 18.25 and 22.25.
    for (int y : {19, 20, 21})
        EXPECT_EQ(image.pixel(20, y), rgb(255, 255, 255)) << y;
    EXPECT_EQ(image.pixel(20, 17), 0xFF000000u);
    EXPECT_EQ(image.pixel(20, 22), 0xFF000000u);
    // The centre of row 18 is at 18.5, halfway along the fade from 18.25 to 18.75, so about half
    // of 255 is expected.
    const uint8_t edge = red(image.pixel(20, 18));
    EXPECT_GT(edge, 64);
    EXPECT_LT(edge, 192);

    t.restart();
    glDrawThickLine(&t.ctx(), 255, 0, 0, 5, 20.5f, 35, 20.5f, 0.5f, 1); // thinner than a pixel: fainter
    glp::PixelImage thin = t.read();
    EXPECT_GT(red(thin.pixel(20, 20)), 0);
    EXPECT_LT(red(thin.pixel(20, 20)), 128);
    EXPECT_EQ(green(thin.pixel(20, 20)), 0);
    // A null context and a line without length must simply return; nothing is read back
    // afterwards.
    glDrawThickLine(nullptr, 255, 0, 0, 5, 20, 35, 20, 1, 1);
    glDrawThickLine(&t.ctx(), 255, 0, 0, 5, 20, 5, 20, 1, 1); // no length
}

TEST(GLHelpers, LineAndRectangleHelpersUseTheDrawingScaleButNoOffsetOrClip)
{
    DrawTarget t(40, 40);
    ASSERT_TRUE(t.ok());
    // With scale 2 the rectangle lands on (2, 2, 10, 6), which is 8 x 4 = 32 pixels, and the
    // line's y of 15.25 on 30.5, the centre of row 30. The offset and the tiny clip would move or
    // hide both if they were used.
    t.ctx().setScale(2);
    t.ctx().setOffset(CPoint(7, 7));
    t.ctx().setClipRect(CRect(0, 0, 1, 1));
    glDrawRect(&t.ctx(), CRect(1, 1, 5, 3), kDrawFilled, CColor::fromRGBA(255, 0, 0, 128).value, 0);
    glDrawLine(&t.ctx(), 0, 255, 0, 0, 15.25f, 20, 15.25f, 1, 0.5f);
    glp::PixelImage image = t.read();
    EXPECT_EQ(countPixels(image, 2, 2, 10, 6, [](uint32_t p) { return p == rgb(128, 0, 0); }), 32);
    EXPECT_EQ(image.pixel(10, 30), rgb(0, 127, 0)); // 255 x brightness x alpha, added
    glDrawRect(nullptr, CRect(1, 1, 5, 3), kDrawFilled, 0xFFFFFFFF, 0);
    glDrawLine(nullptr, 0, 0, 0, 0, 0, 1, 1, 1, 1);
}

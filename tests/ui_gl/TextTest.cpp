// Text on the OpenGL road: strings through glyph atlases (clipped, alpha-0 colours added onto the
// background), text beyond ASCII through a text image, the toolkit's string calls, and the pixel
// font from the bundle bitmap.
#include <gtest/gtest.h>

#include "BakedFont.h"
#include "CGLContext.h"
#include "GLTestScene.h"
#include "TrueTypeFont.h"

using namespace gltest;

namespace {

// Bounding box of the pixels that are not the background.
struct Box {
    // The box starts inside out, so the first match sets all four sides and a box without matches
    // stays empty. Right and bottom are exclusive: a single pixel at x 5 gives left 5 and right 6.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};
template <class Predicate>
Box boxOf(const glp::PixelImage& image, Predicate match)
{
    Box b;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (match(image.pixel(x, y))) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

bool nearlyWhite(uint32_t p)
{
    return red(p) > 200 && green(p) > 200 && blue(p) > 200;
}

// The mask drops alpha, so only the colour decides.
bool notWhite(uint32_t p)
{
    return (p & 0xFFFFFFu) != 0xFFFFFFu;
}

void fillWhite(DrawTarget& t)
{
    t.ctx().setFillColor(CColor::fromRGBA(255, 255, 255));
    // Larger than any target used here, so the whole background is covered whatever its size.
    t.ctx().drawRect(CRect(0, 0, 1000, 1000), kDrawFilled);
}

} // namespace

TEST(GLText, AsciiGoesThroughOneAtlasPerFontAndSizeAndLandsInItsBox)
{
    REQUIRE_TEST_FONT();
    for (float backing : {1.0f, 2.0f}) {
        SCOPED_TRACE(backing);
        DrawTarget t(120, 40, backing, testFont());
        ASSERT_TRUE(t.ok());
        // The offset adds to each string's position: the first starts at (6, 5) and the second at
        // y 23, in units that the checks multiply by the backing scale.
        t.ctx().setOffset(CPoint(4, 3));
        t.ctx().drawStringWithFont("Hello", CPoint(2, 2), testFont(), 0xFFFFFFFF, 0, 14);
        t.ctx().drawStringWithFont("Hello again", CPoint(2, 20), testFont(), 0xFFFF0000, 0, 14);
        // Two strings in different colours share one atlas, so colour is not part of what selects
        // it.
        ASSERT_EQ(t.ctx().bakedFontCount(), 1u);
        BakedFont* atlas = t.ctx().bakedFontFor(testFont(), 14);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getBackingScale(), backing);

        glp::PixelImage image = t.read();
        float width = 0, height = 0;
        measureText(testFont(), "Hello", &width, &height, 14);
        // The second string has no green at all, so a threshold on green picks out the white one
        // alone.
        const Box box = boxOf(image, [](uint32_t p) { return green(p) > 40; }); // the white string
        ASSERT_FALSE(box.empty());
        // One pixel of slack for antialiased edges; at backing scale 2 the limit is 12 - 1 = 11.
        EXPECT_GE(box.left, int(6 * backing) - 1);
        EXPECT_GE(box.top, int(5 * backing));
        EXPECT_LE(box.right, int((6 + width) * backing) + 1);
        EXPECT_LE(box.bottom, int((5 + height) * backing) + 1);
        // The lower bound catches text drawn at unit size on a denser surface, which would meet
        // the upper limits above.
        EXPECT_GT(box.right - box.left, int(width * backing) - 4);
        // The red string is red only.
        const Box redBox = boxOf(image, [](uint32_t p) { return red(p) > 40 && green(p) == 0; });
        EXPECT_GE(redBox.top, int(23 * backing));
    }
}

TEST(GLText, AtlasTextIsCutAtTheClipRectangle)
{
    REQUIRE_TEST_FONT();
    DrawTarget t(120, 30, 1.0f, testFont());
    ASSERT_TRUE(t.ok());
    t.ctx().setClipRect(CRect(10, 0, 40, 30));
    // The string starts left of the clip at 0 and is long enough to pass its right edge at 40, so
    // both sides have something to cut.
    t.ctx().drawStringWithFont("WWWWWWWWWW", CPoint(0, 4), testFont(), 0xFFFFFFFF, 0, 16);
    glp::PixelImage image = t.read();
    EXPECT_EQ(countPixels(image, 0, 0, 10, 30, notBlack), 0);
    EXPECT_EQ(countPixels(image, 40, 0, 120, 30, notBlack), 0);
    // Guards against passing the two checks above by drawing nothing.
    EXPECT_GT(countPixels(image, 10, 0, 40, 30, notBlack), 50);
}

TEST(GLText, AlphaZeroColoursAreAddedThroughTheAtlasAndOpaqueThroughTheImage)
{
    REQUIRE_TEST_FONT();
    {
        SCOPED_TRACE("0x00FFFFFF on black shows white");
        DrawTarget t(80, 30, 1.0f, testFont());
        ASSERT_TRUE(t.ok());
        t.ctx().drawStringWithFont("Added", CPoint(2, 4), testFont(), 0x00FFFFFF, 0, 16);
        glp::PixelImage image = t.read();
        EXPECT_GT(countPixels(image, 0, 0, 80, 30, nearlyWhite), 10);
    }
    {
        SCOPED_TRACE("0x00FFFFFF on white changes nothing");
        DrawTarget t(80, 30, 1.0f, testFont());
        ASSERT_TRUE(t.ok());
        // White is already at the maximum in each channel, so adding to it cannot change it; text
        // painted over the background in another colour would show.
        fillWhite(t);
        t.ctx().drawStringWithFont("Added", CPoint(2, 4), testFont(), 0x00FFFFFF, 0, 16);
        EXPECT_EQ(countPixels(t.read(), 0, 0, 80, 30, notWhite), 0);
    }
    {
        SCOPED_TRACE("a blue with alpha 0: added through the atlas, opaque through the image");
        DrawTarget t(80, 60, 1.0f, testFont());
        ASSERT_TRUE(t.ok());
        fillWhite(t);
        // Plain ASCII takes the atlas road, where this blue is added to white and vanishes.
        t.ctx().drawStringWithFont("Grusse", CPoint(2, 4), testFont(), 0x000000FF, 0, 16);
        EXPECT_EQ(t.ctx().bakedFontCount(), 1u);
        // The two letters beyond ASCII send the whole string through a text image, which paints
        // the same colour opaque. The literal is split so that the e is not read as part of the
        // hex escape.
        t.ctx().drawStringWithFont("Gr\xC3\xBC\xC3\x9F" "e", CPoint(2, 30), testFont(), 0x000000FF, 0, 16);
        EXPECT_EQ(t.ctx().bakedFontCount(), 1u); // the image road makes no atlas
        glp::PixelImage image = t.read();
        // The strings are kept apart by row: the added one lies above row 28, the opaque one below
        // it.
        EXPECT_EQ(countPixels(image, 0, 0, 80, 28, notWhite), 0);
        auto blueish = [](uint32_t p) { return blue(p) > 150 && red(p) < 100; };
        EXPECT_GT(countPixels(image, 0, 28, 80, 60, blueish), 10);
    }
}

TEST(GLText, TextBeyondAsciiIsClippedAndLeavesNoTextureBehind)
{
    REQUIRE_TEST_FONT();
    DrawTarget t(100, 40, 2.0f, testFont());
    ASSERT_TRUE(t.ok());
    t.ctx().setClipRect(CRect(0, 0, 30, 40));
    t.ctx().drawStringWithFont("\xE2\x80\xA2 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9", CPoint(3, 5), testFont(), 0xFFFFFFFF,
                               0, 14);
    glp::PixelImage image = t.read();
    EXPECT_GT(countPixels(image, 0, 0, 60, 80, notBlack), 20);
    // The clip ends at unit 30, which is pixel 60 at backing scale 2; the image is 200 pixels
    // wide.
    EXPECT_EQ(countPixels(image, 60, 0, 200, 80, notBlack), 0);
    // The image's texture lives only for the call, so the cache does not grow with each string
    // drawn.
    EXPECT_EQ(t.ctx().textureCount(), 0u);
    EXPECT_EQ(t.ctx().bakedFontCount(), 0u);
}

TEST(GLText, ToolkitStringsUseTheTruncatedFontSizeAndTheBaseline)
{
    REQUIRE_TEST_FONT();
    DrawTarget t(100, 40, 1.0f, testFont());
    ASSERT_TRUE(t.ok());
    // No font is named, so the one given to the target is used, and the size 12.7 is cut to 12,
    // not rounded to 13.
    t.ctx().setFont(nullptr, 12.7);
    t.ctx().setFontColor(CColor::fromRGBA(255, 255, 255, 0)); // alpha is forced opaque
    t.ctx().drawString("HHHH", CPoint(5, 30));
    ASSERT_EQ(t.ctx().bakedFontCount(), 1u);
    EXPECT_NE(t.ctx().bakedFontFor(testFont(), 12), nullptr);
    // Still one after the lookup, so the size-12 atlas came from drawString and was not made by
    // asking for it.
    EXPECT_EQ(t.ctx().bakedFontCount(), 1u);
    glp::PixelImage image = t.read();
    // The text box's top is 9 units above the baseline point.
    const Box box = boxOf(image, notBlack);
    ASSERT_FALSE(box.empty());
    // The baseline is at y 30, so the box starts at 30 - 9 = 21. Capital H has no part below the
    // baseline, which leaves one row of slack at the bottom.
    EXPECT_GE(box.top, 21);
    EXPECT_LE(box.bottom, 31);
    auto grey = [](uint32_t p) { return red(p) > 60 && red(p) == green(p) && green(p) == blue(p); };
    EXPECT_GT(countPixels(image, 0, 0, 100, 40, grey), 20); // white, antialiased

    float width = 0;
    measureText(testFont(), "HHHH", &width, nullptr, 12);
    // The measured width loses its fraction: 33.6 would be reported as 33.
    EXPECT_EQ(t.ctx().getStringWidth("HHHH"), double(int(width)));
}

TEST(GLText, PixelFontComesFromBitmap101AndScalesWithTheDrawingScale)
{
    installPixelFontResource(9);
    {
        DrawTarget t(60, 40);
        ASSERT_TRUE(t.ok());
        // The font is loaded by the first pixel text, not when the context is made.
        EXPECT_FALSE(t.ctx().hasPixelFont());
        // Glyph "0" is one column wide, "1" two; 9 rows; spacing 1 between them.
        t.ctx().drawPixelText("01", 2, 3, 0x0000FF); // red in bits 0-7
        EXPECT_TRUE(t.ctx().hasPixelFont());
        glp::PixelImage image = t.read();
        auto lit = [](uint32_t p) { return p == rgb(255, 0, 0); };
        // The first glyph fills column 2 for 9 rows, column 3 is the spacing, and the second glyph
        // fills columns 4 and 5, which makes 18. The total of 27 shows that nothing else was lit.
        EXPECT_EQ(countPixels(image, 2, 3, 3, 12, lit), 9);
        EXPECT_EQ(countPixels(image, 3, 0, 4, 40, notBlack), 0);
        EXPECT_EQ(countPixels(image, 4, 3, 6, 12, lit), 18);
        EXPECT_EQ(countPixels(image, 0, 0, 60, 40, notBlack), 27);

        t.restart();
        t.ctx().setScale(2);
        t.ctx().drawPixelText("1", 2, 3, 0xFF0000); // blue
        glp::PixelImage scaled = t.read();
        // Scale 2 moves the origin from (2, 3) to (4, 6) and turns 2 x 9 pixels into 4 x 18, which
        // is 72.
        EXPECT_EQ(countPixels(scaled, 4, 6, 8, 24, [](uint32_t p) { return p == rgb(0, 0, 255); }), 4 * 18);
        EXPECT_EQ(countPixels(scaled, 0, 0, 60, 40, notBlack), 4 * 18);
    }
    resetResources();
    {
        // A new target is needed, because the context above has already loaded the font.
        DrawTarget t(20, 20);
        ASSERT_TRUE(t.ok());
        // Captured to keep the message out of the test log; its text is not compared.
        testing::internal::CaptureStderr();
        t.ctx().drawPixelText("01", 2, 3, 0x0000FF); // no bitmap 101: nothing, once
        t.ctx().drawPixelText("01", 2, 3, 0x0000FF);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(t.ctx().hasPixelFont());
        EXPECT_EQ(countPixels(t.read(), 0, 0, 20, 20, notBlack), 0);
    }
}

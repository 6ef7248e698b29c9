// Pixel bitmaps as textures: texel-exact drawing with source offsets, clips, opacity and opaque
// bitmaps; re-upload only when dirty; the cache keyed by bitmap, never by address; texel-for-texel
// drawing of scaled bitmaps.
#include <gtest/gtest.h>

#include "CDIB.h"
#include "CGLContext.h"
#include "GLTestScene.h"

using namespace gltest;

namespace {

// Memory word 0xAARRGGBB of an opaque pixel.
constexpr uint32_t dibPixel(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The same pixel as read back from the surface (0xAABBGGRR).
uint32_t asRead(uint32_t dib)
{
    return (dib & 0xFF00FF00u) | (dib & 0xFF) << 16 | (dib >> 16 & 0xFF);
}

// A bitmap whose every pixel is distinct: red = 40 x column, green = 40 x row.
CDIB* gradient(int w, int h, bool alpha = true)
{
    auto* dib = new CDIB(w, h, alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib->row(y)[x] = dibPixel(uint8_t(40 * x + 20), uint8_t(40 * y + 20), 90);
    dib->pixelsChanged();
    return dib;
}

struct Forget {
    void operator()(CBaseObject* o) const { o->forget(); }
};
using Bitmap = std::unique_ptr<CDIB, Forget>;

} // namespace

TEST(GLBitmap, DrawsTexelForTexelWithSourceOffsetClipAndContextOffset)
{
    DrawTarget t(40, 40);
    ASSERT_TRUE(t.ok());
    Bitmap dib(gradient(5, 4));
    t.ctx().setOffset(CPoint(10, 10));
    dib->draw(&t.ctx(), CRect(0, 0, 5, 4));                    // whole, through the toolkit
    t.ctx().drawBitmap(dib.get(), CRect(0, 10, 3, 12), CPoint(2, 1)); // a part from (2, 1)
    t.ctx().setClipRect(CRect(11, 0, 13, 40));
    t.ctx().drawBitmap(dib.get(), CRect(10, 0, 15, 4));         // only columns 1 and 2 show
    glp::PixelImage image = t.read();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(image.pixel(10 + x, 10 + y), asRead(dib->getPixel(x, y))) << x << "," << y;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            ASSERT_EQ(image.pixel(10 + x, 20 + y), asRead(dib->getPixel(2 + x, 1 + y))) << x << "," << y;
    EXPECT_EQ(image.pixel(20, 10), 0xFF000000u);
    EXPECT_EQ(image.pixel(21, 10), asRead(dib->getPixel(1, 0)));
    EXPECT_EQ(image.pixel(22, 13), asRead(dib->getPixel(2, 3)));
    EXPECT_EQ(image.pixel(23, 10), 0xFF000000u);
    EXPECT_EQ(t.ctx().textureCount(), 1u);
    EXPECT_EQ(t.ctx().uploadCount(), 1u);
}

TEST(GLBitmap, OpacityModulatesAndOpaqueBitmapsIgnoreTheirAlphaBytes)
{
    DrawTarget t(20, 10);
    ASSERT_TRUE(t.ok());
    Bitmap translucent(new CDIB(2, 2, true));
    translucent->fill(0xFFC86432u); // opaque (200, 100, 50)
    Bitmap opaque(new CDIB(2, 2, false));
    opaque->fill(0x00C86432u); // no alpha in an opaque bitmap: the byte is unused
    drawBitmapTexture(&t.ctx(), translucent.get(), CRect(0, 0, 2, 2), CPoint(), 128, 1, 1);
    t.ctx().setFillColor(CColor::fromRGBA(0, 0, 255)); // an opaque bitmap covers what lies under it
    t.ctx().drawRect(CRect(5, 0, 7, 2), kDrawFilled);
    drawBitmapTexture(&t.ctx(), opaque.get(), CRect(5, 0, 7, 2), CPoint(), 255, 1, 1);
    glp::PixelImage image = t.read();
    const uint32_t half = image.pixel(0, 0);
    EXPECT_NEAR(red(half), 100, 1);
    EXPECT_NEAR(green(half), 50, 1);
    EXPECT_NEAR(blue(half), 25, 1);
    EXPECT_EQ(image.pixel(5, 1), rgb(200, 100, 50));
}

TEST(GLBitmap, UploadsAgainOnlyWhenTheBitmapIsDirty)
{
    DrawTarget t(10, 10);
    ASSERT_TRUE(t.ok());
    Bitmap dib(new CDIB(2, 2, true));
    dib->fill(dibPixel(255, 0, 0));
    auto drawAndRead = [&] {
        t.restart();
        t.ctx().drawBitmap(dib.get(), CRect(0, 0, 2, 2));
        return t.read().pixel(1, 1);
    };
    EXPECT_EQ(drawAndRead(), rgb(255, 0, 0));
    EXPECT_FALSE(dib->isDirty());
    EXPECT_EQ(drawAndRead(), rgb(255, 0, 0));
    EXPECT_EQ(t.ctx().uploadCount(), 1u);

    // Pixels written without marking them stay unseen: the cached texture is drawn.
    dib->row(1)[1] = dibPixel(0, 255, 0);
    EXPECT_EQ(drawAndRead(), rgb(255, 0, 0));
    dib->pixelsChanged();
    EXPECT_EQ(drawAndRead(), rgb(0, 255, 0));
    EXPECT_EQ(t.ctx().uploadCount(), 2u);

    // A flushed cache uploads on the next draw even when the bitmap is clean.
    t.ctx().deleteTextures();
    EXPECT_EQ(t.ctx().textureCount(), 0u);
    EXPECT_EQ(drawAndRead(), rgb(0, 255, 0));
    EXPECT_EQ(t.ctx().uploadCount(), 3u);
    t.ctx().releaseTexture(dib.get());
    EXPECT_EQ(t.ctx().textureCount(), 0u);
    t.ctx().releaseTexture(dib.get());
    t.ctx().releaseTexture(nullptr);
}

TEST(GLBitmap, ANewBitmapNeverShowsTheTextureOfAFreedOne)
{
    DrawTarget t(10, 10);
    ASSERT_TRUE(t.ok());
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const uint8_t level = uint8_t(30 * round + 20);
        Bitmap dib(new CDIB(3, 3, true));
        dib->fill(dibPixel(level, 0, 0));
        // As if another context had uploaded it already: clean from the start.
        dib->setDirty(false);
        t.restart();
        t.ctx().drawBitmap(dib.get(), CRect(0, 0, 3, 3));
        EXPECT_EQ(t.read().pixel(1, 1), rgb(level, 0, 0));
        EXPECT_EQ(t.ctx().textureCount(), 1u);
        dib.reset(); // freed: often the next one comes at the same address
        t.ctx().collectRetiredTextures();
        EXPECT_EQ(t.ctx().textureCount(), 0u);
    }
}

TEST(GLBitmap, EveryContextSeesAChangeOfASharedBitmap)
{
    DrawTarget first(4, 4), second(4, 4);
    ASSERT_TRUE(first.ok() && second.ok());
    Bitmap shared(new CDIB(4, 4, true));
    shared->fill(dibPixel(255, 0, 0));
    auto drawIn = [&](DrawTarget& t) {
        t.resume();
        t.restart();
        t.ctx().drawBitmap(shared.get(), CRect(0, 0, 4, 4));
        const uint32_t p = t.read().pixel(2, 2);
        t.suspend();
        return p;
    };
    // Both targets start out held by this thread: take turns from here.
    first.suspend();
    second.suspend();
    EXPECT_EQ(drawIn(first), rgb(255, 0, 0));
    EXPECT_EQ(drawIn(second), rgb(255, 0, 0));
    shared->fill(dibPixel(0, 0, 255));
    EXPECT_EQ(drawIn(second), rgb(0, 0, 255)); // uploads and clears the flag ...
    EXPECT_EQ(drawIn(first), rgb(0, 0, 255));  // ... which must not hide the change from the other
    EXPECT_EQ(first.ctx().uploadCount(), 2u);
    EXPECT_EQ(second.ctx().uploadCount(), 2u);
    first.resume();
    second.resume(); // the destructors let go of both
}

TEST(GLBitmap, ScaledBitmapsMapTexelsToDevicePixelsAndSnapOutwards)
{
    DrawTarget t(20, 20, 2.0f);
    ASSERT_TRUE(t.ok());
    Bitmap dib(gradient(6, 6));
    dib->scale = 2; // two pixels per layout unit: one per device pixel at backing scale 2
    t.ctx().drawBitmap(dib.get(), CRect(2, 2, 5, 5));
    glp::PixelImage image = t.read();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(image.pixel(4 + x, 4 + y), asRead(dib->getPixel(x, y))) << x << "," << y;
    EXPECT_EQ(image.pixel(10, 4), 0xFF000000u);

    // A text image placed at a fraction of a point is widened to whole points, texel for texel.
    t.restart();
    Bitmap text(gradient(4, 4));
    text->pixelSnap = text->snapOutward = true;
    drawBitmapTexture(&t.ctx(), text.get(), CRect(1.25, 1.25, 3.25, 3.25), CPoint(), 255, 2, 1);
    glp::PixelImage snapped = t.read();
    EXPECT_EQ(snapped.pixel(2, 2), asRead(text->getPixel(0, 0)));
    EXPECT_EQ(snapped.pixel(5, 5), asRead(text->getPixel(3, 3)));
    EXPECT_EQ(snapped.pixel(6, 2), 0xFF000000u); // the bitmap ends: the quad is cut there
}

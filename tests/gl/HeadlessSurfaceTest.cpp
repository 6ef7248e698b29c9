/*
 * Draws known colours into an offscreen GL surface and compares single pixels of what reads back.
 * One helper creates a surface from a size, scale and sample count; another locks it, draws and
 * returns the image. Drawing needs the surface's lock first and its context current second.
 * CurrentScope does both, while the lock tests take the steps by hand to see where one is refused
 * or undone, with std::async supplying the second thread.
 */
#include "GLSurface.h"
#include "GLTestSupport.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>

using namespace gltest;
using glp::CurrentScope;
using glp::PixelImage;
using glp::Surface;
using glp::SurfaceConfig;

namespace {

// A failed creation is recorded as a non-fatal failure and returned as null, because gtest's
// ASSERT macros cannot be used in a function that returns a value. Callers must ASSERT the result
// before they dereference it.
std::unique_ptr<Surface> makeSurface(int width, int height, float scale = 1.0f, int samples = 0)
{
    SurfaceConfig config;
    config.width = width;
    config.height = height;
    config.backingScale = scale;
    config.samples = samples;
    std::string error;
    auto surface = glp::createHeadlessSurface(config, &error);
    EXPECT_TRUE(surface) << error;
    return surface;
}

// Clears the whole surface to `background`, draws `fill` over the top-left quarter and reads back.
PixelImage drawQuarter(Surface& surface, Rgb background, Rgb fill)
{
    PixelImage image;
    CurrentScope scope(surface);
    EXPECT_TRUE(scope.ok());
    // With 64 x 32 pixels the quad ends at 32 x 16, so columns 0 to 31 and rows 0 to 15 hold
    // `fill`. An odd width such as 11 puts the edge at 5.5, inside a pixel, so probe away from it.
    int w = surface.pixelWidth(), h = surface.pixelHeight();
    pixelProjection(w, h);
    clearTo(background);
    quad(0, 0, w / 2.0f, h / 2.0f, fill);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(surface.readPixels(image));
    surface.flush();
    return image;
}

} // namespace

TEST(HeadlessSurface, CompatibilityContextDrawsAQuadThatReadsBackTopRowFirst)
{
    auto surface = makeSurface(64, 32);
    ASSERT_TRUE(surface);
    {
        CurrentScope scope(*surface);
        ASSERT_TRUE(scope.ok());
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        // The drawing helpers use glBegin and the matrix stacks, which a core profile does not
        // have.
        EXPECT_NE(std::strstr(version, "Compatibility Profile"), nullptr) << version;
    }
    PixelImage image = drawQuarter(*surface, kBlue, kRed);
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 32);
    ASSERT_EQ(image.rgba.size(), 64u * 32u * 4u);
    EXPECT_EQ(image.pixel(0, 0), opaque(kRed));   // top-left is the first row
    EXPECT_EQ(image.pixel(31, 15), opaque(kRed));
    EXPECT_EQ(image.pixel(32, 15), opaque(kBlue));
    EXPECT_EQ(image.pixel(31, 16), opaque(kBlue));
    EXPECT_EQ(image.pixel(63, 31), opaque(kBlue));
    // 0 cannot be mistaken for a drawn pixel, since opaque() sets the alpha byte to 0xFF.
    EXPECT_EQ(image.pixel(64, 0), 0u); // outside
    EXPECT_EQ(image.pixel(0, -1), 0u);
}

TEST(HeadlessSurface, PixelSizeFollowsBackingScaleAndResize)
{
    struct Case {
        int width, height;
        float scale;
        int pixelWidth, pixelHeight;
    };
    const Case cases[] = {
        {20, 10, 1.0f, 20, 10},
        {20, 10, 2.0f, 40, 20},
        {7, 5, 1.5f, 11, 8},  // half pixels round up
        {0, 3, 1.0f, 1, 3},   // an empty view still has a pixel
    };
    auto surface = makeSurface(4, 4);
    ASSERT_TRUE(surface);
    // One surface goes through the cases in turn, so it grows to 40 x 20 and then shrinks to 11 x
    // 8 and 1 x 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.scale);
        ASSERT_TRUE(surface->setBackingScale(c.scale));
        ASSERT_TRUE(surface->resize(c.width, c.height));
        EXPECT_EQ(surface->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(surface->pixelHeight(), c.pixelHeight);
        PixelImage image = drawQuarter(*surface, kBlue, kGreen);
        ASSERT_EQ(image.width, c.pixelWidth);
        ASSERT_EQ(image.height, c.pixelHeight);
        // At 1 x 3 the quad spans only 0.5 by 1.5 pixels, so the last pixel (0, 2) is still
        // background.
        EXPECT_EQ(image.pixel(c.pixelWidth - 1, c.pixelHeight - 1), opaque(kBlue));
    }
    EXPECT_FALSE(surface->setBackingScale(0.0f));
    EXPECT_FALSE(surface->setBackingScale(-1.0f));
    // The refused scales leave the value of the last case in place.
    EXPECT_EQ(surface->backingScale(), 1.0f);
}

TEST(HeadlessSurface, ResizeWhileCurrentKeepsTheContextBound)
{
    auto surface = makeSurface(10, 10);
    ASSERT_TRUE(surface);
    CurrentScope scope(*surface);
    ASSERT_TRUE(scope.ok());
    ASSERT_TRUE(surface->resize(30, 12));
    EXPECT_TRUE(surface->isCurrent());
    pixelProjection(30, 12);
    clearTo(kGreen);
    PixelImage image;
    ASSERT_TRUE(surface->readPixels(image));
    EXPECT_EQ(image.width, 30);
    // Column 29 and row 11 lie outside the old 10 x 10 area, so the drawing must have reached the
    // new size without a second makeCurrent.
    EXPECT_EQ(image.pixel(29, 11), opaque(kGreen));
}

TEST(HeadlessSurface, MultisamplingWhenAvailableAndAWorkingSurfaceWhenNot)
{
    for (int samples : {4, 1024}) {
        SCOPED_TRACE(samples);
        auto surface = makeSurface(16, 16, 1.0f, samples);
        ASSERT_TRUE(surface);
        // A request for 4 may end as 0, 4 or 8 samples, but not as 2: less than asked for is
        // accepted only as no multisampling at all.
        EXPECT_TRUE(surface->samples() == 0 || surface->samples() >= samples) << surface->samples();
        PixelImage image = drawQuarter(*surface, kBlue, kRed);
        EXPECT_EQ(image.pixel(0, 0), opaque(kRed));
        EXPECT_EQ(image.pixel(15, 15), opaque(kBlue));
    }
    auto plain = makeSurface(4, 4);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->samples(), 0);
}

TEST(HeadlessSurface, ContextIsCurrentOnlyBetweenLockAndUnlock)
{
    auto surface = makeSurface(8, 8);
    ASSERT_TRUE(surface);
    PixelImage image;

    EXPECT_FALSE(surface->makeCurrent()); // not locked
    EXPECT_FALSE(surface->isCurrent());
    EXPECT_FALSE(surface->readPixels(image));

    surface->lock();
    ASSERT_TRUE(surface->makeCurrent());
    surface->lock(); // nested: the inner unlock keeps the context
    surface->unlock();
    EXPECT_TRUE(surface->isCurrent());
    surface->unlock();
    EXPECT_FALSE(surface->isCurrent());
    // Asks EGL itself, so that the check does not rest on the surface's own answer.
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

    // While this thread holds the lock, another can neither take it nor bind the context.
    surface->lock();
    ASSERT_TRUE(surface->makeCurrent());
    // This needs another thread: the lock nests for its owner, so tryLock here would succeed.
    // get() below waits for both attempts before the lock is released.
    auto other = std::async(std::launch::async, [&] {
        bool locked = surface->contextLock().tryLock();
        bool current = surface->makeCurrent();
        return std::make_pair(locked, current);
    });
    auto [locked, current] = other.get();
    EXPECT_FALSE(locked);
    EXPECT_FALSE(current);
    surface->unlock();

    // Once released, the other thread draws, and this one still may not.
    auto drawn = std::async(std::launch::async, [&] {
        PixelImage out = drawQuarter(*surface, kGreen, kGreen);
        bool leftCurrent = surface->isCurrent();
        glp::releaseThreadState();
        return std::make_pair(out.pixel(7, 7), leftCurrent);
    });
    auto [pixel, leftCurrent] = drawn.get();
    EXPECT_EQ(pixel, opaque(kGreen));
    EXPECT_FALSE(leftCurrent);
    EXPECT_FALSE(surface->isCurrent());
}

TEST(HeadlessSurface, SurfacesShareTheDisplayAndOutliveEachOther)
{
    auto first = makeSurface(8, 8);
    auto second = makeSurface(8, 8);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(drawQuarter(*first, kRed, kRed).pixel(7, 7), opaque(kRed));
    EXPECT_EQ(drawQuarter(*second, kBlue, kBlue).pixel(7, 7), opaque(kBlue));
    // Ending one surface must not end the display the other one lives on.
    first.reset();
    EXPECT_EQ(drawQuarter(*second, kGreen, kGreen).pixel(7, 7), opaque(kGreen));
    second.reset();
    // Both earlier surfaces are gone, so this one has to work after the last user of the display
    // has left.
    auto third = makeSurface(8, 8);
    ASSERT_TRUE(third);
    EXPECT_EQ(drawQuarter(*third, kRed, kBlue).pixel(0, 0), opaque(kBlue));
}

TEST(HeadlessSurface, UnlockingOneSurfaceLeavesAnotherCurrent)
{
    auto first = makeSurface(4, 4);
    auto second = makeSurface(4, 4);
    ASSERT_TRUE(first && second);
    first->lock();
    ASSERT_TRUE(first->makeCurrent());
    second->lock();
    ASSERT_TRUE(second->makeCurrent()); // replaces the first on this thread
    EXPECT_FALSE(first->isCurrent());
    // A thread has one current context, and it is now the second surface's. Unlocking the first
    // may unbind only its own context, or the second would lose its binding while still locked.
    first->unlock();
    EXPECT_TRUE(second->isCurrent());
    second->unlock();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

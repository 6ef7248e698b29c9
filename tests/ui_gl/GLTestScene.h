#pragma once
// What the OpenGL road's tests share: an offscreen target with a drawing context on it, pixel
// probes, the test font, a pixel-font strip in a resources folder of the test's own, and a small
// scene of views that use every kind of primitive.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CDIB.h"
#include "CFrame.h"
#include "CGLContext.h"
#include "CView.h"
#include "GLSurface.h"
#include "TestScene.h"
#include "TrueTypeFont.h"

namespace gltest {

// The test font (Debian's OpenSans Regular, found when the build was configured); null when
// missing.
const TrueTypeFont* testFont();
#define REQUIRE_TEST_FONT()                                                            \
    do {                                                                               \
        if (!gltest::testFont())                                                       \
            GTEST_SKIP() << "OpenSans-Regular.ttf was not found (Debian fonts-open-sans)"; \
    } while (0)

// 0xAABBGGRR of an opaque colour, the order PixelImage::pixel answers.
constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | r;
}
constexpr uint8_t red(uint32_t p) { return uint8_t(p); }
constexpr uint8_t green(uint32_t p) { return uint8_t(p >> 8); }
constexpr uint8_t blue(uint32_t p) { return uint8_t(p >> 16); }

// Pixels in [left, right) x [top, bottom) (device pixels) that satisfy a predicate.
template <class Predicate>
int countPixels(const glp::PixelImage& image, int left, int top, int right, int bottom, Predicate match)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (match(image.pixel(x, y)))
                ++n;
    return n;
}
inline bool isBlack(uint32_t p) { return (p & 0xFFFFFFu) == 0; }
inline bool notBlack(uint32_t p) { return !isBlack(p); }

// An offscreen surface of width x height points, locked and current on this thread for the
// fixture's life, with the frame state of the render view, a frame of the same size and a drawing
// context on it.
class DrawTarget {
public:
    DrawTarget(int width, int height, float backingScale = 1.0f, const TrueTypeFont* font = nullptr);
    ~DrawTarget();
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;

    bool ok() const { return context != nullptr; }
    CGLContext& ctx() { return *context; }
    CFrame& frame() { return *rootFrame; }
    glp::Surface& surface() { return *glSurface; }
    // Clears to black again with the frame state set up afresh.
    void restart();
    // Lets go of the context (another target may draw on this thread), and takes it again.
    void suspend();
    void resume();
    glp::PixelImage read();

private:
    std::unique_ptr<glp::Surface> glSurface;
    CFrame* rootFrame = nullptr;
    CGLContext* context = nullptr;
    int width, height;
    float scale;
};

// Points the bundle resources at a folder of the test's own holding the strip as bitmap 101.
// Answers the folder; the override ends with resetResources.
std::string installPixelFontResource(int stripHeight);
void resetResources();

} // namespace gltest

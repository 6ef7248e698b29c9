// Pixel tests of the rasterisers: each case draws into a small bitmap and checks the pixels it
// must and must not touch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "CDIB.h"
#include "DibGlow.h"
#include "DibRaster.h"

namespace {

using Pixel = std::pair<int, int>;

// Owns one bitmap for a test: the constructor holds the reference from new and the destructor
// gives it back, so a Bitmap must not be copied. The dirty flag is cleared after the fill, so a
// later isDirty() tells of the drawing under test. A fill of 0 is skipped, and the tests then
// count on a new bitmap being clear.
struct Bitmap {
  CDIB* dib;
  Bitmap(int w, int h, bool alpha = true, uint32_t fill = 0) : dib(new CDIB(w, h, alpha)) {
    if (fill) dib->fill(fill);
    dib->setDirty(false);
  }
  ~Bitmap() { dib->forget(); }
  uint32_t at(int x, int y) const { return dib->getPixel(x, y); }
  // Compares whole pixel words, so a change in alpha alone counts too. A pixel drawn with exactly
  // the background word goes unnoticed, so the background has to differ from every expected
  // colour.
  std::set<Pixel> changed(uint32_t background) const {
    std::set<Pixel> out;
    for (int y = 0; y < dib->getHeight(); ++y)
      for (int x = 0; x < dib->getWidth(); ++x)
        if (at(x, y) != background) out.insert({x, y});
    return out;
  }
};

// getPixel words hold alpha in the top byte, then red, green and blue. The cast to uint8_t drops
// the bits above the wanted byte.
uint8_t alphaOf(uint32_t p) { return uint8_t(p >> 24); }
uint8_t redOf(uint32_t p) { return uint8_t(p >> 16); }
uint8_t greenOf(uint32_t p) { return uint8_t(p >> 8); }
uint8_t blueOf(uint32_t p) { return uint8_t(p); }

struct LineCase {
  const char* name;
  int x0, y0, x1, y1;
  std::set<Pixel> expected;
};

TEST(DibLine, SetsExactlyTheBresenhamPixelsAndKeepsAlpha) {
  // The expected pixels also fix how ties fall. In "reversed shallow" the line is at y = 1.5 for x
  // = 1 and the pixel goes to row 2; in "steep" it is at x = 1.5 for y = 2 and the pixel stays in
  // column 1.
  const LineCase cases[] = {
      {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"left of the bitmap", -2, 1, 2, 1, {{0, 1}, {1, 1}, {2, 1}}},
      {"reversed shallow", 4, 0, 0, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
      {"steep", 1, 0, 2, 4, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {"single point", 2, 2, 2, 2, {{2, 2}}},
      {"outside", 7, -1, 9, -4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The background has a non-zero alpha of 0x40, so a line that wrote the colour's own alpha
    // byte of 0 would show up in the check below.
    Bitmap b(6, 6, true, 0x40000000);
    drawDibLine(b.dib, c.x0, c.y0, c.x1, c.y1, 0x00332211);  // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(b.changed(0x40000000), c.expected);
    for (const auto& [x, y] : c.expected) EXPECT_EQ(b.at(x, y), 0x40112233u);
  }
}

// The x distance is 4000000000, more than a signed 32-bit int can hold, and walking it pixel by
// pixel would take as many steps. At x = 0 the line is at y = 3.5, hence rows 3 and 4 both pass.
TEST(DibLine, HugeCoordinatesOnlyWalkThePixelsInside) {
  Bitmap b(8, 8);
  drawDibLine(b.dib, -2000000000, 0, 2000000000, 7, 0xFFFFFF);
  // The line crosses the bitmap near its vertical middle: every column of it gets one pixel.
  const auto touched = b.changed(0);
  ASSERT_EQ(touched.size(), 8u);
  for (const auto& [x, y] : touched) EXPECT_TRUE(y == 3 || y == 4) << x << "," << y;
}

struct PolygonCase {
  const char* name;
  std::vector<DibPoint> points;
  float alpha;
  // Expected pixel words; pixels not listed stay clear.
  std::vector<std::pair<Pixel, uint32_t>> expected;
};

TEST(DibPolygon, ExactAreaCoverage) {
  // Coverage is cut down to a byte: a quarter of 255 is 63.75 and gives 0x3F, half is 127.5 and
  // gives 0x7F. An alpha of 0.003 comes to 0.765 of a step, so nothing is drawn. The square and
  // the triangle wind in opposite directions, and both must fill.
  const PolygonCase cases[] = {
      {"unit square opaque",
       {{1, 1}, {3, 1}, {3, 3}, {1, 3}},
       1.0f,
       {{{1, 1}, 0xFFFF0000u}, {{2, 1}, 0xFFFF0000u}, {{1, 2}, 0xFFFF0000u}, {{2, 2}, 0xFFFF0000u}}},
      {"too faint to show", {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 0.003f, {}},
      {"two points", {{1, 1}, {3, 3}}, 1.0f, {}},
      // A square on pixel corners covers a quarter of four pixels: F = 16384.
      {"quarter pixels",
       {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}},
       1.0f,
       {{{0, 0}, 0x3F3F0000u}, {{1, 0}, 0x3F3F0000u}, {{0, 1}, 0x3F3F0000u}, {{1, 1}, 0x3F3F0000u}}},
      {"counter-clockwise triangle covers half a pixel",
       {{0, 0}, {0, 1}, {1, 1}},
       1.0f,
       {{{0, 0}, 0x7F7F0000u}}},
      {"off the bitmap", {{-5, -5}, {-1, -5}, {-1, -1}}, 1.0f, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(4, 4);
    fillPolygonAA(b.dib, c.points.data(), int(c.points.size()), 255, 0, 0, c.alpha);
    // The words are compared one by one first; the set then catches pixels touched beyond the
    // listed ones.
    std::set<Pixel> expectedSet;
    for (const auto& [p, word] : c.expected) {
      expectedSet.insert(p);
      EXPECT_EQ(b.at(p.first, p.second), word) << p.first << "," << p.second;
    }
    EXPECT_EQ(b.changed(0), expectedSet);
  }
}

TEST(DibPolygon, CoverageSumsToTheAreaAndBlendsPremultiplied) {
  Bitmap b(16, 16);
  const DibPoint triangle[] = {{1.3f, 2.1f}, {14.7f, 5.6f}, {4.2f, 13.9f}};
  fillPolygonAA(b.dib, triangle, 3, 255, 255, 255, 1.0f);
  double sum = 0;
  // With opaque white on a clear bitmap, alpha / 255 is the covered share of a pixel, so the sum
  // is the polygon's area in pixels.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) sum += alphaOf(b.at(x, y)) / 255.0;
  // Half the cross product of the two edges leaving the first point: (13.4 x 11.8 - 2.9 x 3.5) / 2
  // = 73.985. The tolerance leaves room for coverage being rounded to bytes.
  const double area = std::fabs((14.7 - 1.3) * (13.9 - 2.1) - (4.2 - 1.3) * (5.6 - 2.1)) / 2;
  EXPECT_NEAR(sum, area, 0.5);

  // Half-transparent green over opaque red: premultiplied result; the 16-bit blend rounds the
  // alpha down to 254.
  Bitmap over(2, 2, true, 0xFFFF0000);
  // The square covers the whole bitmap, so coverage is full and the result depends on the alpha of
  // 0.5 alone.
  const DibPoint all[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  fillPolygonAA(over.dib, all, 4, 0, 255, 0, 0.5f);
  const uint32_t p = over.at(1, 1);
  EXPECT_EQ(alphaOf(p), 254);
  EXPECT_EQ(redOf(p), 127);
  EXPECT_EQ(greenOf(p), 127);
  EXPECT_EQ(blueOf(p), 0);
  EXPECT_TRUE(over.dib->isDirty());
}

// A square corner adds one point and a rounded one eight: 4 x 1 = 4, 2 x 8 + 2 x 1 = 18, 4 x 8 =
// 32. The same vector is used for every call, so the function has to replace its contents and not
// append.
TEST(DibRoundRect, OutlinePointCounts) {
  std::vector<DibPoint> points;
  const std::pair<int, size_t> cases[] = {{0, 4}, {kRoundTop, 18}, {kRoundBottom, 18}, {kRoundAll, 32}};
  for (const auto& [corners, count] : cases) {
    roundRectOutline(points, corners, 20, 10, 4, 0, 0);
    EXPECT_EQ(points.size(), count) << corners;
  }
  roundRectOutline(points, kRoundTop, 20, 10, 4, 1, 1);
  EXPECT_FLOAT_EQ(points.front().x, 1);
  EXPECT_FLOAT_EQ(points.front().y, 5);  // (0, radius) moved by the offset
  // Point 7 is the last of the first corner's eight: (radius, 0) = (4, 0), moved by the offset to
  // (5, 1).
  EXPECT_NEAR(points[7].x, 5, 1e-5);
  EXPECT_NEAR(points[7].y, 1, 1e-5);
}

TEST(DibRoundRect, TopCornersOnlyAndRing) {
  Bitmap b(20, 12);
  // The 0 after the corner flags is the stroke width, and with it the shape is filled. The ring
  // below passes 2 there.
  rasterRoundRect(b.dib, 255, 255, 255, kRoundTop, 0, 20, 12, 5, 0, 1.0f);
  EXPECT_EQ(alphaOf(b.at(0, 0)), 0);            // rounded away
  EXPECT_EQ(alphaOf(b.at(19, 0)), 0);
  EXPECT_EQ(b.at(0, 11), 0xFFFFFFFFu);          // square bottom corners
  EXPECT_EQ(b.at(19, 11), 0xFFFFFFFFu);
  EXPECT_EQ(b.at(10, 6), 0xFFFFFFFFu);

  Bitmap ring(20, 12);
  // The stroke lies inside the 20 x 12 outline: a width of 2 fills rows 0 and 1 completely and
  // leaves the middle alone.
  rasterRoundRect(ring.dib, 255, 255, 255, kRoundAll, 2, 20, 12, 4, 0, 1.0f);
  EXPECT_EQ(ring.at(10, 0), 0xFFFFFFFFu);       // on the stroke
  EXPECT_EQ(ring.at(10, 1), 0xFFFFFFFFu);
  EXPECT_EQ(ring.at(10, 6), 0u);                // inside stays clear
  EXPECT_EQ(ring.at(0, 6), 0xFFFFFFFFu);
}

TEST(DibRoundRect, BitmapSizeScaleAndColourOrder) {
  // The bitmap is one device pixel larger than the scaled size: 10 x 2 + 1 = 21 by 6 x 2 + 1 = 13.
  // The caller owns the returned reference and has to forget it before the pointer is used again.
  CDIB* dib = makeRoundRectBitmapAtScale(2.0f, 10, 6, 3, 0x00FF0000, 0x000000FF, kRoundAll);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->getWidth(), 21);
  EXPECT_EQ(dib->getHeight(), 13);
  EXPECT_FLOAT_EQ(dib->scale, 2.0f);
  EXPECT_EQ(dib->getPixel(10, 6), 0xFF0000FFu);  // fill 0x00FF0000: blue, opaque (alpha byte 0)
  EXPECT_EQ(dib->getPixel(10, 0), 0xFFFF0000u);  // stroke 0x000000FF: red
  EXPECT_EQ(alphaOf(dib->getPixel(0, 0)), 0);
  dib->forget();

  dib = makeRoundRectBitmapAtScale(1.0f, 10, 6, 3, 0x80FF0000, 0x000000FF, kRoundAll);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->getPixel(5, 3), 0x8000007Fu);   // alpha 128 / 255, premultiplied
  dib->forget();

  // The bad size is tried as width and as height. The answer is a null pointer, so there is
  // nothing to forget.
  for (float w : {0.0f, -3.0f}) {
    EXPECT_EQ(makeRoundRectBitmapAtScale(1, w, 6, 3, 0, 0, 3), nullptr);
    EXPECT_EQ(makeRoundRectBitmapAtScale(1, 6, w, 3, 0, 0, 3), nullptr);
    EXPECT_EQ(makeSmoothRoundRectBitmapAtScale(1, w, 6, 3, 0, 0, 1, 3), nullptr);
    EXPECT_EQ(makeCornerBitmapAtScale(1, w, 6, 3, 0), nullptr);
  }
}

TEST(DibRoundRect, SmoothVariantAndCornerBitmap) {
  CDIB* smooth = makeSmoothRoundRectBitmapAtScale(1.0f, 30, 20, 5, 0x0000FF00, 0x00FFFFFF, 1.0f, kRoundAll);
  ASSERT_NE(smooth, nullptr);
  EXPECT_EQ(smooth->getPixel(15, 10), 0xFF00FF00u);  // green face
  EXPECT_EQ(smooth->getPixel(15, 0), 0xFFFFFFFFu);   // white rim
  EXPECT_EQ(alphaOf(smooth->getPixel(0, 0)), 0);
  smooth->forget();
  // Below one device pixel there is no rim.
  smooth = makeSmoothRoundRectBitmapAtScale(1.0f, 30, 20, 5, 0x0000FF00, 0x00FFFFFF, 0.5f, kRoundAll);
  // The rim would be 0.5 x 1.0 = 0.5 device pixels wide, so row 0 shows the face colour at full
  // strength and not a blend.
  EXPECT_EQ(smooth->getPixel(15, 0), 0xFF00FF00u);
  smooth->forget();

  CDIB* corner = makeCornerBitmapAtScale(1.0f, 10, 10, 6, 0x000000FF);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->getWidth(), 11);
  EXPECT_EQ(alphaOf(corner->getPixel(0, 0)), 0);       // the rounded corner
  // The shape is 10 wide in an 11 wide bitmap, so column 9 is its last full column; row 9 is the
  // last full row in the same way.
  EXPECT_EQ(corner->getPixel(9, 0), 0xFFFF0000u);      // square top-right
  EXPECT_EQ(corner->getPixel(0, 9), 0xFFFF0000u);
  corner->forget();
}

TEST(DibBars, HorizontalVerticalAndThickLines) {
  struct Case {
    const char* name;
    std::function<void(CDIB*)> draw;
    std::vector<std::pair<Pixel, uint8_t>> red;  // expected red byte; others stay 0
  };
  // A bar takes its two ends, then its centre line and thickness: a centre of 2 with thickness 2
  // covers rows 1 and 2. The ends may come in either order, as 4.5 to 0.5 shows. The far-off bar
  // has ends no int can hold, so they must be limited before they are converted to pixel indexes.
  const Case cases[] = {
      {"horizontal bar, whole pixels",
       [](CDIB* d) { drawHorizontalBarAA(d, 255, 0, 0, 1, 4, 2, 2, 1.0f); },
       {{{1, 1}, 255}, {{2, 1}, 255}, {{3, 1}, 255}, {{1, 2}, 255}, {{2, 2}, 255}, {{3, 2}, 255}}},
      {"horizontal bar, half-pixel ends",
       [](CDIB* d) { drawHorizontalBarAA(d, 255, 0, 0, 4.5f, 0.5f, 1.5f, 1, 1.0f); },
       {{{0, 1}, 127}, {{1, 1}, 255}, {{2, 1}, 255}, {{3, 1}, 255}, {{4, 1}, 127}}},
      {"bar inside one pixel", [](CDIB* d) { drawHorizontalBarAA(d, 255, 0, 0, 2.25f, 2.75f, 0.5f, 1, 1.0f); },
       {{{2, 0}, 127}}},
      {"vertical bar", [](CDIB* d) { drawVerticalBarAA(d, 255, 0, 0, 2, 1, 3, 2, 1.0f); },
       {{{1, 1}, 255}, {{2, 1}, 255}, {{1, 2}, 255}, {{2, 2}, 255}}},
      {"thick vertical line goes through the bar",
       [](CDIB* d) { drawThickLineAA(d, 255, 0, 0, 2, 3, 2, 1, 2, 1.0f); },
       {{{1, 1}, 255}, {{2, 1}, 255}, {{1, 2}, 255}, {{2, 2}, 255}}},
      {"bar far off", [](CDIB* d) { drawHorizontalBarAA(d, 255, 0, 0, -1e30f, -1e29f, 2, 2, 1.0f); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On black, the red byte of a full red bar is the coverage itself, so half a pixel reads 127.
    Bitmap b(6, 6, false, 0xFF000000);
    c.draw(b.dib);
    std::set<Pixel> expectedSet;
    for (const auto& [p, red] : c.red) {
      expectedSet.insert(p);
      EXPECT_EQ(redOf(b.at(p.first, p.second)), red) << p.first << "," << p.second;
    }
    EXPECT_EQ(b.changed(0xFF000000), expectedSet);
  }
}

TEST(DibBars, DiagonalThickLineCoversItsBand) {
  Bitmap b(12, 12, false, 0xFF000000);
  drawThickLineAA(b.dib, 255, 255, 255, 1, 1, 10, 10, 2, 1.0f);
  // The corners of pixel (5, 5) are at most 0.71 from the line's axis, inside the half width of 1,
  // so the pixel is fully covered.
  EXPECT_EQ(b.at(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(b.at(10, 1), 0xFF000000u);
  EXPECT_EQ(b.at(1, 10), 0xFF000000u);
  double sum = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) sum += redOf(b.at(x, y)) / 255.0;
  // About 25.46 pixels. Ends that reached out by half the width would add 2 x 1 x 2 = 4 and fail.
  EXPECT_NEAR(sum, 2 * std::sqrt(2.0) * 9, 1.0);  // width x length
}

TEST(DibCorners, FadeTwentyPixelsAndStayInsideSmallBitmaps) {
  Bitmap b(8, 8, true, 0xFFFFFFFF);
  // Each corner fades five pixels. White has equal bytes, and one factor applies to all four of
  // them, which keeps the pixel premultiplied.
  fadeDibCorners(b.dib, 15);
  EXPECT_EQ(b.changed(0xFFFFFFFF).size(), 20u);
  EXPECT_EQ(b.at(0, 0), 0x04040404u);  // 255 x 5 >> 8
  EXPECT_EQ(b.at(7, 1), 0x89898989u);  // 255 x 138 >> 8
  EXPECT_EQ(b.at(5, 7), 0xE4E4E4E4u);  // 255 x 229 >> 8

  Bitmap left(8, 8, true, 0xFFFFFFFF);
  fadeDibCorners(left.dib, kFadeTopLeft | kFadeBottomLeft);
  EXPECT_EQ(left.changed(0xFFFFFFFF).size(), 10u);
  EXPECT_EQ(left.at(0, 7), 0x04040404u);

  // A pixel can belong to several corners here and be faded more than once, so only an upper bound
  // is checked.
  for (int side : {1, 2}) {
    Bitmap tiny(side, side, true, 0xFFFFFFFF);
    fadeDibCorners(tiny.dib, 15);  // corners overlap; nothing is written outside
    EXPECT_LT(alphaOf(tiny.at(0, 0)), 255);
  }
}

TEST(DibSizes, ZeroOrNegativeSizesHaveNoPixelsAndDrawNothing) {
  // The object itself is still made, so every drawing call has to cope with a bitmap without
  // pixels, including a glow whose source and target are the same one.
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, -3}, {-1, 4}}) {
    CDIB* dib = new CDIB(w, h, true);
    EXPECT_FALSE(dib->hasPixels());
    EXPECT_FALSE(dib->isLoaded());
    const DibPoint square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    fillPolygonAA(dib, square, 4, 255, 255, 255, 1);
    drawDibLine(dib, 0, 0, 4, 4, 0xFFFFFF);
    drawThickLineAA(dib, 255, 255, 255, 0, 0, 4, 3, 2, 1);
    rasterRoundRect(dib, 255, 255, 255, 3, 1, 4, 4, 1, 0, 1);
    fadeDibCorners(dib, 15);
    distanceGlow(dib, dib, 2, kGlowOutside);
    dib->forget();
  }
  // The size has to be worked out in 64 bits: 2^40 pixels reduced to 32 bits would be 0 and could
  // pass for a small size.
  CDIB* huge = new CDIB(1 << 20, 1 << 20, true);  // four terabytes: refused, not attempted
  EXPECT_FALSE(huge->hasPixels());
  huge->forget();
}

TEST(DibTint, CoverageConstructorTintsPremultiplied) {
  const uint8_t coverage[] = {0, 128, 255, 64};
  // Coverage is read row by row, so 128 belongs to (1, 0) and 255 to (0, 1). Red is the high
  // colour byte here, while the line and round-rect colours above have it in the low one.
  CDIB dib(coverage, 2, 2, 0x12FF8040);  // alpha byte ignored; red FF, green 80, blue 40
  ASSERT_TRUE(dib.hasPixels());
  EXPECT_EQ(dib.getPixel(0, 0), 0u);
  EXPECT_EQ(dib.getPixel(1, 0), 0x807F4020u);
  // The expected words fit colour x coverage >> 8: 255 x 255 >> 8 = 254, so even full coverage
  // loses one step per colour byte while alpha keeps 255.
  EXPECT_EQ(dib.getPixel(0, 1), 0xFFFE7F3Fu);
  EXPECT_TRUE(dib.isDirty());
  EXPECT_FALSE(dib.isOpaque());
}

} // namespace

// The software drawing context, checked on the pixels it leaves.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "CDIB.h"
#include "CDIBDrawContext.h"
#include "FontFixture.h"
#include "PngIO.h"

namespace {

// The background the fixture paints. changed() finds pixels by their difference from it, so white
// drawing would go unnoticed.
constexpr uint32_t kWhite = 0xFFFFFFFF;
// Context colours are 0xAABBGGRR; pixels are 0xAARRGGBB.
constexpr CColor kRed{0xFF0000FFu};
constexpr uint32_t kRedPixel = 0xFFFF0000u;
// These are the same bits as kRedPixel, so a context that skipped the byte swap would show red for
// blue.
constexpr CColor kBlue{0xFFFF0000u};
constexpr uint32_t kBluePixel = 0xFF0000FFu;

using Pixel = std::pair<int, int>;

// Gives each test its own 24 by 24 white bitmap and a context drawing into it, so no drawing state
// passes from one test to the next.
class SoftwareContext : public ::testing::Test {
protected:
  void SetUp() override {
    target = new CDIB(24, 24, false);
    target->fill(kWhite);
    context = new CDIBDrawContext(target, testFont());
  }
  void TearDown() override {
    // The context goes first, since it draws into the target.
    context->forget();
    target->forget();
  }
  uint32_t at(int x, int y) const { return target->getPixel(x, y); }
  // Compares the full 32-bit pixel, so a change in the alpha byte counts too. The loop limits must
  // match the size given in SetUp.
  std::set<Pixel> changed() const {
    std::set<Pixel> out;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        if (at(x, y) != kWhite) out.insert({x, y});
    return out;
  }
  // Right and bottom are excluded: box(2, 3, 6, 5) holds 4 * 2 = 8 pixels.
  static std::set<Pixel> box(int l, int t, int r, int b) {
    std::set<Pixel> out;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) out.insert({x, y});
    return out;
  }
  CDIB* target = nullptr;
  CDIBDrawContext* context = nullptr;
};

// The sets are compared for equality, so one pixel too many fails a row just as one missing does.
struct ShapeCase {
  const char* name;
  std::function<void(CDIBDrawContext*)> draw;
  std::set<Pixel> expected;  // every changed pixel, each set to the full colour
};

TEST_F(SoftwareContext, OpaqueShapesCoverExactlyTheirPixels) {
  // Takes the inner box out of the outer one, so the border lies wholly inside the rectangle. For
  // frame(1, 1, 12, 12, 3) that is 11 * 11 - 5 * 5 = 96 pixels.
  auto frame = [](int l, int t, int r, int b, int w) {
    std::set<Pixel> out = box(l, t, r, b);
    for (const Pixel& p : box(l + w, t + w, r - w, b - w)) out.erase(p);
    return out;
  };
  const ShapeCase cases[] = {
      {"filled rect", [](CDIBDrawContext* c) { c->drawRect(CRect(2, 3, 6, 5), kDrawFilled); }, box(2, 3, 6, 5)},
      {"stroked rect: a frame inside",
       [](CDIBDrawContext* c) { c->drawRect(CRect(2, 2, 10, 8), kDrawStroked); }, frame(2, 2, 10, 8, 1)},
      {"three-unit frame",
       [](CDIBDrawContext* c) {
         c->setLineWidth(3);
         c->drawRect(CRect(1, 1, 12, 12), kDrawStroked);
       },
       frame(1, 1, 12, 12, 3)},
      {"horizontal line: ends inclusive",
       [](CDIBDrawContext* c) {
         c->moveTo(CPoint(3, 5));
         c->lineTo(CPoint(9, 5));
       },
       box(3, 5, 10, 6)},
      {"vertical line, width 2",
       [](CDIBDrawContext* c) {
         // Width 2 cannot centre on a pixel, and the extra one goes to the left and the top:
         // columns 5 and 6, rows 1 to 8.
         c->setLineWidth(2);
         c->moveTo(CPoint(6, 2));
         c->lineTo(CPoint(6, 8));
       },
       box(5, 1, 7, 9)},
      {"separate lines",
       [](CDIBDrawContext* c) {
         // Points are taken in pairs and the count is of lines, not points: (1, 1) to (4, 1), then
         // (1, 10) to (1, 12). The two must not be joined.
         const CPoint points[] = {{1, 1}, {4, 1}, {1, 10}, {1, 12}};
         c->drawLines(points, 2);
       },
       [] {
         std::set<Pixel> s = box(1, 1, 5, 2);
         s.merge(box(1, 10, 2, 13));
         return s;
       }()},
      {"filled square polygon",
       [](CDIBDrawContext* c) {
         // Here the count is of points. A filled polygon leaves out its right and bottom edges, so
         // x runs from 4 to 7 and y from 4 to 6, unlike a line, which includes its end.
         const CPoint points[] = {{4, 4}, {8, 4}, {8, 7}, {4, 7}};
         c->drawPolygon(points, 4, kDrawFilled);
       },
       box(4, 4, 8, 7)},
      {"offset and clip",
       [](CDIBDrawContext* c) {
         c->setOffset(CPoint(10, 10));
         c->setClipRect(CRect(0, 0, 4, 3));  // local units: absolute (10, 10, 14, 13)
         c->drawRect(CRect(-5, -5, 50, 50), kDrawFilled);
       },
       box(10, 10, 14, 13)},
      {"line clipped", [](CDIBDrawContext* c) {
         // The clip's right edge is excluded as well: of the line's pixels, 0 to 4 remain.
         c->setClipRect(CRect(0, 0, 5, 24));
         c->moveTo(CPoint(0, 3));
         c->lineTo(CPoint(20, 3));
       },
       box(0, 3, 5, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one context, and several change its width, offset or clip. Without this reset
    // a row would inherit the settings of the one before.
    target->fill(kWhite);
    context->setOffset(CPoint());
    context->resetClipRect();
    context->setLineWidth(1);
    context->setFillColor(kRed);
    context->setFrameColor(kRed);
    c.draw(context);
    EXPECT_EQ(changed(), c.expected);
    // changed() accepts any colour other than white, so this second check rules out blended or
    // half-covered pixels.
    for (const Pixel& p : c.expected) EXPECT_EQ(at(p.first, p.second), kRedPixel) << p.first << "," << p.second;
  }
}

TEST_F(SoftwareContext, AlphaBlendedFillsAndStrokes) {
  // At alpha 128 white keeps 127/255 of itself, so red and green fall from 255 to about 127 while
  // blue remains 255.
  context->setFillColor(CColor::fromRGBA(0, 0, 255, 128));
  context->setFrameColor(kRed);
  context->drawRect(CRect(2, 2, 10, 10), kDrawFilledAndStroked);
  const uint32_t inside = at(5, 5);
  EXPECT_NEAR(int(inside & 0xFF), 255, 1);           // blue stays
  EXPECT_NEAR(int(inside >> 16 & 0xFF), 127, 2);     // red and green halved over white
  EXPECT_NEAR(int(inside >> 8 & 0xFF), 127, 2);
  EXPECT_EQ(at(2, 5), kRedPixel);                    // the stroke over the fill

  // A half-transparent polyline does not darken twice where its segments overlap.
  target->fill(kWhite);
  context->setFrameColor(CColor::fromRGBA(0, 0, 0, 128));
  context->setLineWidth(3);
  const CPoint corner[] = {{2, 12}, {12, 12}, {12, 2}};
  context->drawPolygon(corner, 3, kDrawStroked);
  // The corner belongs to both segments. Blending each separately would halve it twice, to about
  // 63, instead of the 127 along a single segment.
  EXPECT_EQ(at(12, 12), at(8, 12));
  EXPECT_NEAR(int(at(8, 12) & 0xFF), 127, 2);
}

TEST_F(SoftwareContext, DiagonalLinesAndEllipsesAreAntiAliased) {
  context->setFrameColor(kBlue);
  // Three units wide, so the pixels on the centre line are fully covered and only the edges are
  // mixed.
  context->setLineWidth(3);
  context->moveTo(CPoint(2, 2));
  context->lineTo(CPoint(20, 20));
  EXPECT_EQ(at(10, 10), kBluePixel);
  EXPECT_EQ(at(20, 2), kWhite);
  bool partial = false;
  // A changed pixel that is not full blue has been only partly covered, which is the evidence of
  // smoothing.
  for (const Pixel& p : changed()) partial |= at(p.first, p.second) != kBluePixel;
  EXPECT_TRUE(partial);
  EXPECT_EQ(context->getPenPosition(), CPoint(20, 20));

  target->fill(kWhite);
  context->setFillColor(kRed);
  context->drawEllipse(CRect(2, 2, 22, 12), kDrawFilled);
  // (12, 7) is the centre of the ellipse. The two points below lie inside its bounding box but
  // outside the curve, so a filled box would fail.
  EXPECT_EQ(at(12, 7), kRedPixel);
  EXPECT_EQ(at(2, 2), kWhite);
  EXPECT_EQ(at(21, 11), kWhite);
  target->fill(kWhite);
  context->setLineWidth(1);
  context->drawEllipse(CRect(2, 2, 22, 22), kDrawStroked);
  EXPECT_EQ(at(12, 12), kWhite);
  // Only a difference from white is asked for, as smoothing may leave the topmost pixel less than
  // full red or blue.
  EXPECT_NE(at(12, 2), kWhite);
}

TEST_F(SoftwareContext, BitmapsWithSourceOffsetAlphaAndClip) {
  CDIB* source = new CDIB(8, 8, true);
  // Each pixel encodes its own position, x in red and y in blue, so a copied pixel tells where it
  // came from. The largest step, 7 * 16 = 112, fits a byte, and none of the pixels is white.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) source->row(y)[x] = 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16);
  context->drawBitmap(source, CRect(4, 4, 8, 7), CPoint(2, 3));
  EXPECT_EQ(changed(), box(4, 4, 8, 7));
  EXPECT_EQ(at(4, 4), source->getPixel(2, 3));
  // Three right and two down from the destination's corner, so the source pixel is (2 + 3, 3 + 2)
  // = (5, 5).
  EXPECT_EQ(at(7, 6), source->getPixel(5, 5));

  // Through the toolkit's bitmap drawing, with the context's offset and clip.
  target->fill(kWhite);
  context->setOffset(CPoint(10, 10));
  context->setClipRect(CRect(0, 0, 2, 2));
  source->draw(context, CRect(0, 0, 8, 8));
  EXPECT_EQ(changed(), box(10, 10, 12, 12));
  EXPECT_EQ(at(11, 11), source->getPixel(1, 1));
  // Offset and clip stay on the context, so they are cleared before the next drawing.
  context->setOffset(CPoint());
  context->resetClipRect();

  // Half alpha over white; a source running out leaves the rest alone.
  target->fill(kWhite);
  CDIB* grey = new CDIB(2, 2, true);
  grey->fill(0xFF000000);  // opaque black
  // The destination is larger than the 2 by 2 source, which is neither stretched nor repeated.
  // Opaque black at alpha 128 leaves 127 of white's 255.
  context->drawBitmap(grey, CRect(0, 0, 6, 6), CPoint(), 128);
  EXPECT_EQ(changed(), box(0, 0, 2, 2));
  EXPECT_NEAR(int(at(0, 0) & 0xFF), 127, 1);

  // A hook that draws a bitmap itself stops the toolkit's drawing while hooks are enabled.
  target->fill(kWhite);
  // Static storage lets the lambda count its calls without capturing anything.
  static int hooked = 0;
  CDIB::setDrawHook([](CDIB*, CDrawContext*, const CRect&, const CPoint&) {
    ++hooked;
    // True says that the hook has done the drawing. It paints nothing here, so the target must
    // stay white.
    return true;
  });
  CDIB::setDrawHookEnabled(true);
  grey->draw(context, CRect(0, 0, 2, 2));
  EXPECT_EQ(hooked, 1);
  EXPECT_TRUE(changed().empty());
  // The hook remains installed but is bypassed: the count stays at 1 and the toolkit draws all
  // four pixels.
  CDIB::setDrawHookEnabled(false);
  grey->draw(context, CRect(0, 0, 2, 2));
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(changed().size(), 4u);
  // The hook belongs to the CDIB class, not to one bitmap, so leaving it set would carry it into
  // later tests.
  CDIB::setDrawHook(nullptr);
  grey->forget();
  source->forget();
}

TEST_F(SoftwareContext, StringsSitOnTheirBaseline) {
  REQUIRE_TEST_FONT();
  // A target of its own, since the text does not fit the fixture's 24 pixels. Its black ground
  // lets the ink be found by brightness.
  CDIB* wide = new CDIB(120, 40, false);
  wide->fill(0xFF000000);
  auto* c = new CDIBDrawContext(wide, testFont());
  c->setFont("", 20);
  // Green occupies the same byte in context colours and in pixels, so the scan below can read it
  // with one shift.
  c->setFontColor(CColor(0xFF00FF00));
  // No letter here reaches below the baseline, so the lowest ink row marks the baseline itself.
  c->drawString("Hill", CPoint(10, 30));
  // Starting values outside the bitmap: if no ink is found, bottom stays at -1 and its check
  // fails.
  int top = 99, bottom = -1, left = 999;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if ((wide->getPixel(x, y) >> 8 & 0xFF) > 128) {
        // Only pixels with more than about half the green count as ink, which keeps faint edge
        // pixels from widening the bounds.
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
      }
  // The text box's top is 17 units above the baseline point: cap tops below it, the baseline at 30.
  EXPECT_NEAR(bottom, 30 - 17 + testFont()->ascentPixels(20), 1);
  EXPECT_GT(top, 30 - 17);
  // The text starts at x 10; the tolerance leaves room for the gap a font puts before its first
  // letter.
  EXPECT_NEAR(left, 11, 2);
  EXPECT_EQ(wide->getPixel(5, 5), 0xFF000000u);
  EXPECT_EQ(c->getStringWidth("Hill"), int(c->getStringWidth("Hill")));
  EXPECT_GT(c->getStringWidth("Hill"), 20);
  c->forget();
  wide->forget();
}

// Has no expectations: it passes when the calls return, first with a bitmap of no pixels and then
// with no bitmap at all.
TEST_F(SoftwareContext, EmptyTargetDrawsNothing) {
  CDIB* none = new CDIB(0, 0, false);
  auto* c = new CDIBDrawContext(none, testFont());
  c->drawRect(CRect(0, 0, 10, 10), kDrawFilledAndStroked);
  c->moveTo(CPoint(0, 0));
  c->lineTo(CPoint(5, 5));
  c->drawEllipse(CRect(0, 0, 4, 4), kDrawFilled);
  c->drawString("x", CPoint(0, 10));
  c->forget();
  none->forget();
  // With a null target the context must still be constructed, accept a drawing call and be
  // released.
  auto* nothing = new CDIBDrawContext(nullptr);
  nothing->drawRect(CRect(0, 0, 10, 10), kDrawFilled);
  nothing->forget();
}

} // namespace

// The shared text drawer through the software context: alignment, vertical centring, glow,
// clipping and colour alpha, checked on the rendered pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "CDIB.h"
#include "CDIBDrawContext.h"
#include "FontFixture.h"
#include "PngIO.h"
#include "StaticTextLabelCache.h"
#include "TextDrawer.h"

namespace {

// The bounds start inside out, so the first pixel found sets all four through min and max. While
// nothing is found, right stays at -1, which is what any() tests.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive bounds of changed pixels
  bool any() const { return right >= 0; }
};

class TextDrawer : public ::testing::Test {
protected:
  static constexpr uint32_t kBackground = 0xFF000000;
  void SetUp() override {
    if (!testFont()) GTEST_SKIP() << kTestFontPath << " is missing (Debian fonts-open-sans)";
    target = new CDIB(200, 60, false);
    target->fill(kBackground);
    context = new CDIBDrawContext(target, testFont());
  }
  // This also runs when SetUp skips the test for lack of a font; both pointers are then still
  // null.
  void TearDown() override {
    if (context) context->forget();
    if (target) target->forget();
  }
  void clear() { target->fill(kBackground); }
  // A pixel counts as ink when its brightest colour channel exceeds the threshold; alpha is
  // ignored. A high threshold keeps only pixels that are nearly fully covered.
  Ink ink(uint8_t threshold = 40) const {
    Ink i;
    for (int y = 0; y < target->getHeight(); ++y)
      for (int x = 0; x < target->getWidth(); ++x) {
        const uint32_t p = target->getPixel(x, y);
        const int level = std::max({int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)});
        if (level > threshold) {
          i.left = std::min(i.left, x);
          i.right = std::max(i.right, x);
          i.top = std::min(i.top, y);
          i.bottom = std::max(i.bottom, y);
        }
      }
    return i;
  }
  // Draws without a slot, so no image is cached. The glow is black like the background and
  // therefore never counts as ink itself.
  float draw(const CRect& rect, const char* text, int align, bool vCentre = false, int glow = 0,
             uint32_t colour = 0xFFFFFFFF, float size = 20) {
    return drawTextInRect(context, rect, testFont(), text, align, vCentre, size, 0, colour, nullptr, glow, 0x000000);
  }
  CDIB* target = nullptr;
  CDIBDrawContext* context = nullptr;
};

TEST_F(TextDrawer, AlignsLeftCentreAndRight) {
  const CRect rect(20, 10, 180, 50);
  int w = 0, h = 0;
  rasterizeText(testFont(), "Hill", w, h, 20);
  struct Case {
    int align;
    double expectedImageLeft;
  };
  // The rect is 160 wide. For an image 40 wide the left edges would be 20, 20 + (160 - 40) / 2 =
  // 80 and 180 - 40 = 140. An unknown alignment such as 7 falls back to left.
  for (const Case c : {Case{kTextAlignLeft, 20}, Case{kTextAlignCentre, 20 + (160 - w) / 2.0},
                       Case{kTextAlignRight, 180.0 - w}, Case{7, 20}}) {
    SCOPED_TRACE(c.align);
    clear();
    EXPECT_FLOAT_EQ(draw(rect, "Hill", c.align), float(w));
    const Ink i = ink();
    ASSERT_TRUE(i.any());
    // H's stem starts a pixel or two right of the image's left edge; ll ends near its right.
    EXPECT_NEAR(i.left, std::floor(c.expectedImageLeft) + 2, 2);
    EXPECT_NEAR(i.right, std::floor(c.expectedImageLeft) + w - 3, 3);
    EXPECT_GE(i.top, 10);
  }
}

TEST_F(TextDrawer, VerticalCentringAndGlowKeepTheTextInPlace) {
  const CRect rect(20, 0, 180, 60);
  draw(rect, "Hill", kTextAlignLeft, true, 0, 0xFFFFFFFF, 30);
  // The ascent box (ascentPixels + 1) is centred: the cap height sits around the middle.
  const int ascent = testFont()->ascentPixels(30);
  const double boxTop = (60 - (ascent + 1)) / 2.0;
  // No letter in the word goes below the baseline, so the lowest ink marks it. With an ascent of
  // 31 the box top would be (60 - 32) / 2 = 14 and the lowest ink near row 45.
  EXPECT_NEAR(ink().bottom, std::floor(boxTop) + ascent, 1);
  // Only the fully covered pixels: the glow darkens the anti-aliased edges.
  const Ink centred = ink(250);

  clear();
  const float glowWidth = draw(rect, "Hill", kTextAlignLeft, true, 2, 0xFFFFFFFF, 30);
  clear();
  const float plainWidth = draw(rect, "Hill", kTextAlignLeft, true, 0, 0xFFFFFFFF, 30);
  // A glow of 2 adds two pixels on the left and two on the right.
  EXPECT_FLOAT_EQ(glowWidth, plainWidth + 4);
  clear();
  // Drawn again because the picture was cleared for the plain width; the ink has to be read from
  // the glowing text.
  draw(rect, "Hill", kTextAlignLeft, true, 2, 0xFFFFFFFF, 30);
  const Ink glowed = ink(250);
  // Vertical centring makes up for the glow's margin, so the rows stay the same, while on the left
  // the margin pushes the letters two pixels in.
  EXPECT_EQ(glowed.top, centred.top);
  EXPECT_EQ(glowed.bottom, centred.bottom);
  EXPECT_EQ(glowed.left, centred.left + 2);
}

TEST_F(TextDrawer, WideRightAlignedTextStartsLeftOfTheRectAndIsClipped) {
  const CRect rect(60, 10, 100, 40);
  context->setClipRect(rect);
  const float width = draw(rect, "A much wider text", kTextAlignRight);
  // The returned width is that of the whole text, not of the part left after clipping.
  EXPECT_GT(width, rect.width());
  const Ink i = ink();
  ASSERT_TRUE(i.any());
  EXPECT_GE(i.left, 60);
  // The rect's right edge, 100, is exclusive, so column 99 is the last that may hold ink.
  EXPECT_LE(i.right, 99);
  EXPECT_LE(i.left, 61);  // cut at the clip: the text continues beyond it
}

TEST_F(TextDrawer, ColourAlphaZeroIsOpaqueAndHalfAlphaIsHalf) {
  const CRect rect(10, 10, 190, 50);
  // Reads the red byte, bits 16 to 23. On the black background its peak shows how strongly the red
  // text was blended.
  auto brightest = [&] {
    int m = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) m = std::max(m, int(target->getPixel(x, y) >> 16 & 0xFF));
    return m;
  };
  draw(rect, "Il", kTextAlignLeft, false, 0, 0xFFFF0000, 40);  // opaque red
  const int opaque = brightest();
  EXPECT_GE(opaque, 250);
  clear();
  draw(rect, "Il", kTextAlignLeft, false, 0, 0x00FF0000, 40);  // alpha byte 0: drawn opaque
  EXPECT_EQ(brightest(), opaque);
  clear();
  CDIB* slot = nullptr;
  drawTextInRect(context, rect, testFont(), "Il", kTextAlignLeft, false, 40, 0, 0x80FF0000, &slot);
  // Alpha 0x80 is 128 of 255, so a peak of 255 drops to about 128; the tolerance of 3 leaves room
  // for rounding.
  EXPECT_NEAR(brightest(), opaque / 2, 3);
  releaseTextImage(&slot);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(TextDrawer, NothingWithoutFontTextOrContext) {
  const CRect rect(0, 0, 100, 30);
  EXPECT_EQ(drawTextInRect(context, rect, nullptr, "x", 0, false, 13, 0, 0xFFFFFFFF, nullptr), 0);
  EXPECT_EQ(drawTextInRect(context, rect, testFont(), "", 0, false, 13, 0, 0xFFFFFFFF, nullptr), 0);
  EXPECT_EQ(drawTextInRect(context, rect, testFont(), nullptr, 0, false, 13, 0, 0xFFFFFFFF, nullptr), 0);
  EXPECT_EQ(drawTextInRect(nullptr, rect, testFont(), "x", 0, false, 13, 0, 0xFFFFFFFF, nullptr), 0);
  EXPECT_FALSE(ink().any());
}

TEST_F(TextDrawer, ToolkitTextCallsUseTheResolvedFont) {
  // Static because the resolver is set as a lambda without captures, which can still name a static
  // variable.
  static const TrueTypeFont* named = nullptr;
  named = testFont();
  setTextFontResolver([](const char* name) -> const TrueTypeFont* {
    return std::string_view(name) == "Sans" ? named : nullptr;
  });
  CDIB* other = new CDIB(100, 30, false);
  auto* noDefault = new CDIBDrawContext(other);  // no default font of its own
  noDefault->setFont("Sans", 14);
  noDefault->setFontColor(CColor(0xFF00FF00));  // green, 0xAABBGGRR
  EXPECT_GT(noDefault->getStringWidth("Hello"), 20);
  EXPECT_GT(noDefault->drawStringInRect("Hello", CRect(0, 0, 100, 30), kCenterText), 20);
  noDefault->setFont("Unknown", 14);
  // The resolver answers null for this name, and with no font to fall back on the text measures 0
  // wide.
  EXPECT_EQ(noDefault->getStringWidth("Hello"), 0);  // no default font either
  uint32_t green = 0;
  // In the image green is bits 8 to 15, whichever end red and blue are at, so the colour's
  // reversed byte order does not matter here.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) green = std::max(green, other->getPixel(x, y) >> 8 & 0xFF);
  EXPECT_GT(green, 200u);
  noDefault->forget();
  other->forget();
  // The resolver outlives the contexts that use it, so it is cleared to keep later tests from
  // resolving names through this one.
  setTextFontResolver(nullptr);
}

} // namespace

// Text images: tint, size, glow under the text; and a rendered label written as a PNG.
#include <gtest/gtest.h>

#include "CDIB.h"
#include "FontFixture.h"
#include "PngIO.h"
#include "TextImage.h"

namespace {

// Renders strings to bitmaps and checks them pixel by pixel, first against the raw coverage from
// rasterizeText and then, for the glow, against the same text rendered without one. The bitmaps
// are reference counted, so Image holds the one reference each render hands over and drops it when
// the scope ends, even when a failed ASSERT returns early. The last test blends a label over a
// dark background and writes it as a PNG.
struct Image {
  CDIB* dib;
  explicit Image(CDIB* d) : dib(d) {}
  ~Image() {
    if (dib) dib->forget();
  }
};

TEST(TextImage, TintedCoverageOfTheRasterisedText) {
  REQUIRE_TEST_FONT();
  int w = 0, h = 0;
  auto coverage = rasterizeText(testFont(), "OFF", w, h, 13);
  Image image(renderTextImage(testFont(), "OFF", 0xFFFF0000, 0, 0x202020, 13, 0, 0));
  ASSERT_NE(image.dib, nullptr);
  EXPECT_EQ(image.dib->getWidth(), w);
  EXPECT_EQ(image.dib->getHeight(), h);
  EXPECT_FALSE(image.dib->isOpaque());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = image.dib->getPixel(x, y);
      const uint8_t m = coverage[size_t(y) * w + x];
      ASSERT_EQ(p >> 24, m);
      // Colour is stored already multiplied by coverage, and the shift divides by 256, not 255:
      // full coverage of 255 gives red 254 while alpha stays 255.
      ASSERT_EQ((p >> 16) & 0xFF, uint32_t(m * 255 >> 8));  // red from 0xAARRGGBB
      ASSERT_EQ(p & 0xFFFF, 0u);
    }
  EXPECT_EQ(renderTextImage(testFont(), "", 0xFFFFFFFF, 0, 0, 13, 0, 0), nullptr);
  EXPECT_EQ(renderTextImage(nullptr, "x", 0xFFFFFFFF, 0, 0, 13, 0, 0), nullptr);
}

TEST(TextImage, GlowPadsEverySideAndLiesUnderTheText) {
  REQUIRE_TEST_FONT();
  Image plain(renderTextImage(testFont(), "Glow", 0xFFFFFFFF, 0, 0, 20, 0, 0));
  Image glow(renderTextImage(testFont(), "Glow", 0xFFFFFFFF, 2, 0x00FF00, 20, 0, 0));  // glow colour: green
  ASSERT_TRUE(plain.dib && glow.dib);
  EXPECT_EQ(glow.dib->getWidth(), plain.dib->getWidth() + 4);
  EXPECT_EQ(glow.dib->getHeight(), plain.dib->getHeight() + 4);
  int glowOnly = 0, text = 0;
  for (int y = 0; y < glow.dib->getHeight(); ++y)
    for (int x = 0; x < glow.dib->getWidth(); ++x) {
      const uint32_t p = glow.dib->getPixel(x, y);
      // The glow of 2 adds two pixels on each side, so plain pixel (0, 0) sits at (2, 2) here.
      const bool inPlain = x >= 2 && y >= 2 && x < plain.dib->getWidth() + 2 && y < plain.dib->getHeight() + 2;
      const uint32_t under = inPlain ? plain.dib->getPixel(x - 2, y - 2) : 0;
      if (under >> 24 == 255) {
        ++text;
        EXPECT_EQ(p, under);  // covered text keeps its colour
      } else if (under == 0 && (p >> 24) > 0) {
        ASSERT_EQ((p >> 16) & 0xFF, 0u) << x << "," << y;  // red byte: the glow is green
        ASSERT_EQ(p & 0xFF, 0u);
        glowOnly += ((p >> 8) & 0xFF) > 100;
      }
    }
  EXPECT_GT(text, 10);
  EXPECT_GT(glowOnly, 50);

  CDIB* same = new CDIB(3, 3, true);
  // With no glow to add, the same pointer comes back and no second reference arises, so one
  // forget() at the end is enough.
  EXPECT_EQ(addTextGlow(same, 3, 3, 0, 0x202020), same);
  EXPECT_EQ(addTextGlow(same, 3, 3, -4, 0x202020), same);  // a negative glow is none
  same->forget();
}

TEST(TextImage, WritesALabelForAPersonToLookAt) {
  REQUIRE_TEST_FONT();
  Image image(renderTextImage(testFont(), "Quintara 440 Hz \xE2\x80\xA2 \xC3\xA9t\xC3\xA9", 0xFFE0E0E0, 3, 0x2060FF,
                              26, 0, 0));
  ASSERT_NE(image.dib, nullptr);
  // On an opaque dark background so that the glow shows.
  Image shown(new CDIB(image.dib->getWidth() + 8, image.dib->getHeight() + 8, false));
  shown.dib->fill(0xFF202020);
  for (int y = 0; y < image.dib->getHeight(); ++y)
    for (int x = 0; x < image.dib->getWidth(); ++x) {
      const uint32_t s = image.dib->getPixel(x, y);
      uint8_t* d = shown.dib->getPixels() + size_t(y + 4) * shown.dib->getRowBytes() + size_t(x + 4) * 4;
      const uint32_t a = s >> 24;
      // The source is already multiplied by its alpha, so it is added as it stands and only the
      // background is scaled. Where a is 0 the background byte 0x20 stays 0x20.
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(((s >> (8 * c)) & 0xFF) + d[c] * (255 - a) / 255);
    }
  EXPECT_TRUE(writePNG(*shown.dib, std::string(QUINTARA_TEST_OUTPUT_DIR) + "/text_image.png"));
}

} // namespace

// The text drawer and the bitmap makers on a context with OpenGL scales: which road a text takes,
// the sizes and positions it hands over, and textures dropped when a slot changes image.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CGLContextInterface.h"
#include "DibRaster.h"
#include "FontFixture.h"
#include "StaticTextLabelCache.h"
#include "TextDrawer.h"
#include "TextImage.h"

namespace {

// Records what the drawer asks of an OpenGL context.
class FakeGLContext : public CDrawContext, public CGLContextInterface {
public:
  // The draw and clip areas are far larger than the rects used in these tests, so clipping does
  // not affect what is recorded.
  FakeGLContext(float drawingScale, float backingScale) : s(drawingScale), b(backingScale) {
    drawArea = CRect(0, 0, 1000, 1000);
    clipRect = drawArea;
  }
  float getDrawingScale() const override { return s; }
  float getBackingScale() const override { return b; }
  void drawStringWithFont(const char* text, const CPoint& point, const TrueTypeFont*, uint32_t colour, int glowSize,
                          float pixelHeight) override {
    strings.push_back({text, point, colour, glowSize, pixelHeight});
  }
  void drawBitmapTexture(CDIB* bitmap, const CRect& rect, const CPoint& offset, uint8_t alpha, float scale,
                         float verticalScale) override {
    textures.push_back({bitmap, rect, offset, alpha, scale, verticalScale});
  }
  // Only the address is kept. The image may be gone by the time a test compares it, so it must not
  // be dereferenced.
  void releaseTexture(CDIB* bitmap) override { released.push_back(bitmap); }

  struct String {
    std::string text;
    CPoint point;
    uint32_t colour;
    int glow;
    float pixelHeight;
  };
  struct Texture {
    CDIB* bitmap;
    CRect rect;
    CPoint offset;
    uint8_t alpha;
    float scale, verticalScale;
  };
  std::vector<String> strings;
  std::vector<Texture> textures;
  std::vector<CDIB*> released;
  float s, b;
};

// Finds the topmost row holding a pixel with non-zero alpha, or -1 for a fully transparent image.
int firstInkRow(const CDIB& image) {
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x)
      if (image.getPixel(x, y) >> 24) return y;
  return -1;
}

TEST(GLTextRoad, WithoutASlotTextGoesThroughTheGlyphAtlases) {
  REQUIRE_TEST_FONT();
  auto* gl = new FakeGLContext(1.5f, 2.0f);
  const CRect rect(10, 20, 110, 50);
  const float width = drawTextInRect(gl, rect, testFont(), "Direct", kTextAlignRight, true, 13, 0, 0x00FFFFFF, nullptr, 1);
  float measured = 0;
  // Measured at the logical size 13, without the context's scales, because the returned width and
  // the position are logical too.
  measureText(testFont(), "Direct", &measured, nullptr, 13);
  EXPECT_FLOAT_EQ(width, measured);
  ASSERT_EQ(gl->strings.size(), 1u);
  EXPECT_TRUE(gl->textures.empty());
  const auto& s = gl->strings[0];
  EXPECT_EQ(s.text, "Direct");
  EXPECT_EQ(s.colour, 0x00FFFFFFu);  // alpha 0 reaches the glyph road unchanged
  EXPECT_EQ(s.glow, 1);
  EXPECT_FLOAT_EQ(s.pixelHeight, 13);
  // The font is scaled for device pixels, 13 * 1.5 * 2 = 39, and the ascent is then divided by the
  // drawing scale alone and cut to a whole number.
  const float k = testFont()->scaleForPixelHeight(13 * 1.5f * 2.0f);
  // 30 is the rect's height and 2 * 1 the glow on both sides. With a cut ascent of 20 this gives
  // (30 - (2 + 10)) * 0.5 = 9, so the text would be placed at y = 29.
  const double g = (30 - (2 * 1 + double(int(testFont()->ascender() * k / 1.5f)) / 2.0)) * 0.5;
  EXPECT_DOUBLE_EQ(s.point.x, 10 + 100 - measured);
  EXPECT_DOUBLE_EQ(s.point.y, 20 + std::floor(g));
  gl->forget();
}

TEST(GLTextRoad, CachedImagesAreMadeInDevicePixelsAndDrawnAsTextures) {
  REQUIRE_TEST_FONT();
  auto* gl = new FakeGLContext(1.0f, 2.0f);
  CDIB* slot = nullptr;
  const CRect rect(0, 0, 200, 40);
  const float w = drawTextInRect(gl, rect, testFont(), "Image", kTextAlignLeft, false, 13, 0, 0x80FF0000, &slot);
  ASSERT_NE(slot, nullptr);
  // The image is in device pixels, so half its width at backing scale 2 is the logical width
  // returned.
  EXPECT_FLOAT_EQ(w, slot->getWidth() / 2.0f);
  ASSERT_EQ(gl->textures.size(), 1u);
  EXPECT_EQ(gl->textures[0].bitmap, slot);
  // The colour's top byte is handed over as the texture's alpha.
  EXPECT_EQ(gl->textures[0].alpha, 0x80);
  EXPECT_FLOAT_EQ(gl->textures[0].scale, 2.0f);
  EXPECT_TRUE(slot->pixelSnap && slot->snapOutward);

  // At backing scale 2 the text sits 5 device pixels lower in its image than unshifted.
  CDIB* unshifted = renderTextImage(testFont(), "Image", 0x80FF0000, 0, 0x202020, 26, 0, 0);
  // The comparison image is rendered directly at 26 pixels, 13 times the backing scale, so both
  // images have the same glyph size and their first ink rows can be compared.
  ASSERT_NE(unshifted, nullptr);
  EXPECT_EQ(firstInkRow(*slot), firstInkRow(*unshifted) + 5);
  unshifted->forget();

  // A new text drops the old image's texture before the image goes.
  CDIB* old = slot;
  drawTextInRect(gl, rect, testFont(), "Other", kTextAlignLeft, false, 13, 0, 0xFFFF0000, &slot);
  // Exactly one release: the first draw found an empty slot and had no texture to drop.
  ASSERT_EQ(gl->released.size(), 1u);
  EXPECT_EQ(gl->released[0], old);
  // Alpha 0 is drawn opaque on the image road.
  drawTextInRect(gl, rect, testFont(), "Other", kTextAlignLeft, false, 13, 0, 0x00FF0000, &slot);
  EXPECT_EQ(gl->textures.back().alpha, 255);
  releaseTextImage(&slot);
  gl->forget();
}

TEST(GLTextRoad, RoundRectBitmapsAtTheContextsBackingScale) {
  auto* gl = new FakeGLContext(1.0f, 2.0f);
  CDIB* dib = makeRoundRectBitmap(gl, 10, 6, 3, 0, 0xFFFFFF, kRoundAll);
  ASSERT_NE(dib, nullptr);
  // Sides are the size times the backing scale plus one: 10 * 2 + 1 = 21 and 6 * 2 + 1 = 13. On
  // the plain context below, the width is 10 + 1 = 11.
  EXPECT_EQ(dib->getWidth(), 21);
  EXPECT_EQ(dib->getHeight(), 13);
  EXPECT_FLOAT_EQ(dib->scale, 2.0f);
  dib->forget();
  EXPECT_FLOAT_EQ(getContextBackingScale(gl), 2.0f);
  auto* plain = new CDrawContext();
  // A context without the OpenGL interface counts as scale 1, and so does a null one.
  EXPECT_FLOAT_EQ(getContextBackingScale(plain), 1.0f);
  EXPECT_FLOAT_EQ(getContextBackingScale(nullptr), 1.0f);
  dib = makeRoundRectBitmap(plain, 10, 6, 3, 0, 0xFFFFFF, kRoundAll);
  EXPECT_EQ(dib->getWidth(), 11);
  dib->forget();
  plain->forget();
  gl->forget();
}

} // namespace

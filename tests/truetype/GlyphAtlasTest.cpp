// Glyph atlases of a TrueType font and of the pixel-font strip, and the quads of a string.
#include <gtest/gtest.h>

#include <cmath>

#include <stb_truetype.h>

#include "CDIB.h"
#include "FontFixture.h"
#include "GlyphAtlas.h"
#include "PixelFontStrip.h"

namespace {

TEST(GlyphAtlas, OneRowOfNinetySixGlyphs) {
  REQUIRE_TEST_FONT();
  const TrueTypeFont* font = testFont();
  const GlyphAtlas atlas = buildGlyphAtlas(font, 13, 1);
  EXPECT_EQ(atlas.texels.size(), size_t(atlas.atlasWidth) * atlas.atlasHeight * 4);
  EXPECT_EQ(atlas.ascent, font->ascentPixels(13));
  EXPECT_TRUE(atlas.kerning);

  // Records stand left to right with two empty texels between them, one row below the top.
  int cursor = 1, tallest = 0;
  for (const AtlasGlyph& g : atlas.glyphs) {
    EXPECT_EQ(g.left, cursor);
    EXPECT_EQ(g.top, 1);
    cursor = g.right + 2;
    tallest = std::max(tallest, g.bottom - g.top);
  }
  EXPECT_EQ(atlas.atlasWidth, cursor);
  EXPECT_EQ(atlas.atlasHeight, tallest + 2);

  // The substituted symbols.
  EXPECT_EQ(atlas.glyphFor('$')->glyphIndex, font->glyphIndex(0x2022));
  EXPECT_NE(atlas.glyphFor('$')->glyphIndex, font->glyphIndex('$'));
  EXPECT_EQ(atlas.glyphFor('~')->glyphIndex, font->glyphIndex(0x2190));
  EXPECT_EQ(atlas.glyphFor(127)->glyphIndex, font->glyphIndex(0x2192));
  EXPECT_EQ(atlas.glyphFor('A')->glyphIndex, font->glyphIndex('A'));
  EXPECT_EQ(atlas.glyphFor(31), nullptr);

  // Texels are white premultiplied by coverage; the gaps between glyphs stay empty.
  bool ink = false;
  for (size_t i = 0; i < atlas.texels.size(); i += 4) {
    ASSERT_EQ(atlas.texels[i], atlas.texels[i + 3]);
    ASSERT_EQ(atlas.texels[i + 1], atlas.texels[i + 3]);
    ink |= atlas.texels[i] != 0;
  }
  EXPECT_TRUE(ink);
  const AtlasGlyph& m = *atlas.glyphFor('M');
  for (int y = 0; y < atlas.atlasHeight; ++y) EXPECT_EQ(atlas.texels[(size_t(y) * atlas.atlasWidth + m.right) * 4], 0);

  int w = 0, h = 0;
  float fw, fh;
  measureText(font, "Hello", &fw, &fh, 13);
  EXPECT_EQ(atlas.measure("Hello", &w, &h), int(fw));
  EXPECT_EQ(h, int(fh));

  const GlyphAtlas retina = buildGlyphAtlas(font, 13, 2);
  EXPECT_FLOAT_EQ(retina.scale, font->scaleForPixelHeight(26));
  EXPECT_EQ(retina.measure("Hello", nullptr, nullptr), int(fw));  // measured without the backing scale
  EXPECT_EQ(buildGlyphAtlas(font, 0, 1).atlasWidth, 0);
  EXPECT_EQ(buildGlyphAtlas(nullptr, 13, 1).atlasWidth, 0);
}

TEST(GlyphAtlas, QuadsPenKerningAndClipping) {
  REQUIRE_TEST_FONT();
  const TrueTypeFont* font = testFont();
  const GlyphAtlas atlas = buildGlyphAtlas(font, 20, 2);
  GlyphQuads quads;
  const CRect all(-1000, -1000, 1000, 1000);
  layoutBakedString(atlas, "A\x01V", all, true, 10, 5, 1, 1, quads);
  ASSERT_EQ(quads.quadCount(), 2u);  // the control byte is skipped
  ASSERT_EQ(quads.texCoords.size(), 16u);
  const AtlasGlyph& a = *atlas.glyphFor('A');
  const AtlasGlyph& v = *atlas.glyphFor('V');
  // Device pixels halved into points.
  EXPECT_FLOAT_EQ(quads.vertices[0], (10 * 2 + a.xOffset) / 2.0f);
  EXPECT_FLOAT_EQ(quads.vertices[1], (5 * 2 + atlas.ascent + a.yOffset) / 2.0f);
  EXPECT_FLOAT_EQ(quads.vertices[3] - quads.vertices[0], (a.right - a.left) / 2.0f);
  EXPECT_FLOAT_EQ(quads.texCoords[0], float(a.left) / atlas.atlasWidth);
  EXPECT_FLOAT_EQ(quads.texCoords[5], float(a.bottom) / atlas.atlasHeight);
  // The byte after A is no glyph: A is not kerned against V across it.
  EXPECT_NEAR(quads.vertices[12], (20 + a.advance + v.xOffset) / 2.0f, 1e-4);

  layoutBakedString(atlas, "AV", all, true, 10, 5, 1, 1, quads);
  const float kern = float(stbtt_GetGlyphKernAdvance(font->info(), a.glyphIndex, v.glyphIndex)) * atlas.scale;
  EXPECT_NEAR(quads.vertices[12], (20 + a.advance + kern + v.xOffset) / 2.0f, 1e-4);

  // Clip through the middle of A: the quad starts at the clip edge, its texture moved along.
  const float ax0 = (20 + a.xOffset) / 2.0f;
  const CRect clip(ax0 + 3, -1000, 1000, 1000);
  layoutBakedString(atlas, "A", clip, true, 10, 5, 1, 1, quads);
  ASSERT_EQ(quads.quadCount(), 1u);
  EXPECT_FLOAT_EQ(quads.vertices[0], ax0 + 3);
  EXPECT_FLOAT_EQ(quads.texCoords[0], float(a.left + 6) / atlas.atlasWidth);
  layoutBakedString(atlas, "A", clip, false, 10, 5, 1, 1, quads);
  EXPECT_FLOAT_EQ(quads.vertices[0], ax0);
  layoutBakedString(atlas, "A", CRect(0, 0, 1, 1), true, 100, 100, 1, 1, quads);
  EXPECT_EQ(quads.quadCount(), 0u);
  layoutBakedString(atlas, "", all, true, 0, 0, 1, 1, quads);
  EXPECT_EQ(quads.quadCount(), 0u);
}

TEST(PixelGlyphAtlas, RecordsFromTheStrip) {
  for (int height : {9, 11}) {
    SCOPED_TRACE(height);
    CDIB* strip = makeTestStrip(height);
    const GlyphAtlas atlas = buildPixelGlyphAtlas(*strip, 2);
    const int cw = height == 11 ? 9 : 7, ch = height == 11 ? 11 : 9, sp = height == 11 ? 2 : 1;
    EXPECT_EQ(atlas.cellWidth, cw);
    EXPECT_EQ(atlas.cellHeight, ch);
    EXPECT_EQ(atlas.spacing, sp);
    EXPECT_FALSE(atlas.kerning);
    EXPECT_EQ(atlas.ascent, 0);
    EXPECT_EQ(atlas.atlasWidth, strip->getWidth() * 2);
    EXPECT_EQ(atlas.atlasHeight, height * 2);
    EXPECT_EQ(atlas.texelWidth, strip->getWidth());
    // Glyph '5' (cell 5) is testGlyphWidth(5) columns wide.
    const AtlasGlyph& five = *atlas.glyphFor('5');
    const int w = testGlyphWidth(5, cw);
    EXPECT_EQ(five.left, cw * 5 * 2);
    EXPECT_EQ(five.right, (w + cw * 5) * 2);
    EXPECT_EQ(five.bottom, ch * 2);
    EXPECT_FLOAT_EQ(five.advance, float(w + sp) * 2);
    EXPECT_FLOAT_EQ(atlas.glyphFor(' ')->advance, float(sp + 3) * 2);
    EXPECT_FLOAT_EQ(atlas.glyphFor('@')->advance, 0);  // no glyph in the strip
    int mw = 0, mh = 0;
    EXPECT_EQ(atlas.measure("5 5@", &mw, &mh), 2 * (w + sp) + sp + 3);
    EXPECT_EQ(mh, ch);
    // Texels: four bytes equal to the strip's red byte.
    const size_t ink = (size_t(2) * atlas.texelWidth + size_t(cw * 5)) * 4;
    EXPECT_EQ(atlas.texels[ink], 255);
    EXPECT_EQ(atlas.texels[ink + 3], 255);
    strip->forget();
  }
  CDIB empty(0, 0, true);
  EXPECT_TRUE(buildPixelGlyphAtlas(empty, 1).texels.empty());
}

} // namespace

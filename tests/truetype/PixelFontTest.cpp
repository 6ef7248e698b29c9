// The software pixel font: cells, widths, clipping at every edge of the buffer, colour order.
#include <gtest/gtest.h>

#include <vector>

#include "PixelFontStrip.h"

namespace {

struct Buffer {
  int width, rows;
  std::vector<uint8_t> bytes;  // exactly rows x width pixels: a write beyond shows under ASan
  Buffer(int w, int r) : width(w), rows(r), bytes(size_t(w) * size_t(r) * 4) {}
  uint8_t* data() { return bytes.data(); }
  int rowBytes() const { return width * 4; }
  const uint8_t* pixel(int x, int y) const { return bytes.data() + (size_t(y) * width + x) * 4; }
  int inkColumns(int y) const {
    int n = 0;
    for (int x = 0; x < width; ++x) n += pixel(x, y)[2] != 0;
    return n;
  }
};

TEST(PixelFont, CellsWidthsAndTextWidth) {
  for (int height : {9, 11, 10}) {
    SCOPED_TRACE(height);
    CDIB* strip = makeTestStrip(height);
    PixelFont font(strip);
    const int cw = height == 11 ? 9 : 7, sp = height == 11 ? 2 : 1;
    EXPECT_EQ(font.getCellWidth(), cw);
    EXPECT_EQ(font.getCellHeight(), height == 11 ? 11 : 9);
    EXPECT_EQ(font.getSpacing(), sp);
    EXPECT_EQ(font.getGlyphCount(), 70);
    // '1' is glyph 1, 'A' glyph 10, '/' glyph 69; '@' has none.
    const int expected = (testGlyphWidth(1, cw) + sp) + (3 + sp) + (testGlyphWidth(10, cw) + sp) +
                         (testGlyphWidth(69, cw) + sp);
    EXPECT_EQ(font.textWidth("1 A/@"), expected);
    strip->forget();
  }
  PixelFont empty(nullptr);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.textWidth("123"), 0);
  Buffer b(4, 4);
  EXPECT_EQ(empty.drawChar(b.data(), b.rowBytes(), b.rows, 0, 0, '1', 1, 0xFFFFFF, true), 0);
}

TEST(PixelFont, DrawCharClipsAtEveryEdge) {
  CDIB* strip = makeTestStrip(9);
  PixelFont font(strip);
  strip->forget();  // the font keeps its own reference
  const int w6 = testGlyphWidth(6, 7);  // '6': all 7 columns
  ASSERT_EQ(w6, 7);
  struct Case {
    const char* name;
    int x, y;
    int advance;
    int inkRow, inkColumns;
  };
  const Case cases[] = {
      {"inside", 2, 1, 7 + 1, 1, 7},
      {"left edge: from the fourth column", -3, 0, 4 + 1, 0, 4},
      {"wholly left", -7, 0, 0, 0, 0},
      {"right edge", 15, 0, 5 + 1, 0, 5},
      {"beyond the row", 21, 0, 0, 0, 0},
      {"over the top", 0, -5, 8, 0, 7},
      {"over the bottom", 0, 8, 8, 9, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b(20, 10);
    EXPECT_EQ(font.drawChar(b.data(), b.rowBytes(), b.rows, c.x, c.y, '6', 1.0f, 0xFFFFFF, false), c.advance);
    EXPECT_EQ(b.inkColumns(c.inkRow), c.inkColumns);
  }
  Buffer b(20, 10);
  EXPECT_EQ(font.drawChar(b.data(), b.rowBytes(), b.rows, 0, 0, ' ', 1, 0xFFFFFF, false), 1 + 3);
  EXPECT_EQ(font.drawChar(b.data(), b.rowBytes(), b.rows, 0, 0, '@', 1, 0xFFFFFF, false), 0);
  EXPECT_EQ(b.inkColumns(0), 0);
}

TEST(PixelFont, ColourOrderOpacityAndOpaqueFlag) {
  CDIB* strip = makeTestStrip(9);
  PixelFont font(strip);
  strip->forget();
  Buffer b(10, 9);
  // Colour 0x00RRGGBB = red 0x40, green 0x80, blue 0xC0. Glyph bytes: blue 255 on even rows (0 on
  // odd), green 128, red 255.
  font.drawChar(b.data(), b.rowBytes(), b.rows, 0, 0, '0', 1.0f, 0x4080C0, true);
  const uint8_t* even = b.pixel(0, 0);
  EXPECT_EQ(even[0], 0xC0);
  EXPECT_EQ(even[1], int(0x80 * (128 / 255.0f)));
  EXPECT_EQ(even[2], 0x40);
  EXPECT_EQ(even[3], 255);       // blue byte 255: made opaque
  const uint8_t* odd = b.pixel(0, 1);
  EXPECT_EQ(odd[0], 0);
  EXPECT_EQ(odd[3], 0);

  Buffer half(10, 9);
  font.drawChar(half.data(), half.rowBytes(), half.rows, 0, 0, '0', 0.5f, 0xFF0000, false);
  EXPECT_EQ(half.pixel(0, 0)[2], 127);
  EXPECT_EQ(half.pixel(0, 0)[3], 0);  // not opaque without the flag
}

} // namespace

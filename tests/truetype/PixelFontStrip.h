#pragma once
// A synthetic pixel-font strip: 70 cells whose glyph n fills its first testGlyphWidth(n) columns
// (red 255 on every row, blue 255 on the even rows, green 128).
#include "CDIB.h"
#include "PixelFont.h"

inline int testGlyphWidth(int n, int cellWidth) { return n % cellWidth + 1; }

inline CDIB* makeTestStrip(int height) {
  const PixelFontCells cells = pixelFontCells(height);
  auto* strip = new CDIB(cells.width * kPixelFontGlyphs, height, true);
  for (int n = 0; n < kPixelFontGlyphs; ++n)
    for (int y = 0; y < height; ++y)
      for (int c = 0; c < testGlyphWidth(n, cells.width); ++c)
        strip->row(y)[n * cells.width + c] = 0xFFFF8000u | (y % 2 == 0 ? 0xFFu : 0u);
  return strip;
}

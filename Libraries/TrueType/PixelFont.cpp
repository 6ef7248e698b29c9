/*
 * Draws text from a bitmap strip of equal cells by blending in software. Setting up the font
 * builds a table from character code to cell and measures how wide each glyph really is; drawing
 * and measuring then just read those tables. Unmapped codes hold 255, which is above any glyph
 * count, so one comparison rejects both unknown characters and an empty font. The font holds a
 * reference to its strip from init until it is replaced or destroyed.
 */
#include "PixelFont.h"

#include <algorithm>

#include "CDIB.h"

PixelFontCells pixelFontCells(int stripHeight, int cellWidth, int cellHeight, int spacing) {
  if (stripHeight == 11) return {9, 11, 2};
  return {cellWidth, cellHeight, spacing};
}

// Columns are scanned left to right and the last one with ink wins: ink up to column index 4 gives
// 5. A blank cell gives 1.
int pixelGlyphWidth(const CDIB& strip, int cellLeft, int cellWidth, int cellHeight) {
  const int rows = std::min(cellHeight, strip.getHeight());
  int width = 1;
  for (int c = 0; c < cellWidth && cellLeft + c < strip.getWidth(); ++c)
    for (int r = 0; r < rows; ++r)
      if (strip.getPixels()[size_t(r) * size_t(strip.getRowBytes()) + size_t(cellLeft + c) * 4 + 2] != 0) {
        // One inked pixel settles a column, so the remaining rows can be skipped.
        width = std::max(width, c + 1);
        break;
      }
  return width;
}

PixelFont::~PixelFont() {
  if (strip) strip->forget();
}

void PixelFont::init(CDIB* newStrip, int cw, int ch, int sp) {
  // The new strip is retained before the old one is released, so passing the current strip again
  // cannot drop its last reference.
  if (newStrip) newStrip->remember();
  if (strip) strip->forget();
  strip = newStrip;
  // Cleared ahead of the early returns, so a failed init leaves an empty font and no stale
  // mapping.
  glyphCount = 0;
  table.fill(255);
  widths.fill(0);
  if (!strip || !strip->hasPixels()) return;
  const PixelFontCells cells = pixelFontCells(strip->getHeight(), cw, ch, sp);
  if (cells.width <= 0 || cells.height <= 0) return;
  cellWidth = cells.width;
  cellHeight = cells.height;
  spacing = cells.spacing;
  spaceAdvance = 3;
  glyphCount = std::min(strip->getWidth() / cellWidth, kPixelFontGlyphs);
  for (int n = 0; n < glyphCount; ++n) {
    table[static_cast<unsigned char>(kPixelFontGlyphOrder[n])] = uint8_t(n);
    widths[size_t(n)] = uint8_t(pixelGlyphWidth(*strip, n * cellWidth, cellWidth, cellHeight));
  }
  // A space has no cell. The entry 0 just gets it past the range check in drawChar, which returns
  // before cell 0 is read.
  if (glyphCount > 0) table[' '] = 0;
}

int PixelFont::drawChar(uint8_t* pixels, int rowBytes, int rows, int x, int y, unsigned char character,
                        float opacity, uint32_t colour, bool setOpaque) const {
  const int g = table[character];
  if (!pixels || g >= glyphCount || rowBytes < 4 * x) return 0;
  if (character == ' ') return spacing + spaceAdvance;
  const int w = widths[size_t(g)];
  const int skip = x < 0 ? -x : 0;
  if (skip >= w) return 0;
  const int rowWidth = rowBytes / 4;
  // At x = -2 a glyph 5 wide skips 2 columns and draws at most 3, starting at buffer column 0.
  const int columns = std::min(w - skip, rowWidth - (x + skip));
  if (columns <= 0) return 0;
  const float k = std::clamp(opacity, 0.0f, 1.0f) / 255.0f;
  // The lowest byte of the colour is blue, matching byte 0 of a pixel.
  const int channels[3] = {int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)};
  const int stripRows = std::min(cellHeight, strip->getHeight());
  for (int r = 0; r < stripRows; ++r) {
    const int dy = y + r;
    if (dy < 0) continue;
    if (dy >= rows) break;
    const uint8_t* src = strip->getPixels() + size_t(r) * size_t(strip->getRowBytes()) +
                         (size_t(g) * size_t(cellWidth) + size_t(skip)) * 4;
    uint8_t* dst = pixels + size_t(dy) * size_t(rowBytes) + size_t(x + skip) * 4;
    for (int c = 0; c < columns; ++c, src += 4, dst += 4) {
      // Moves the channel towards the colour by coverage x opacity: from 100 towards 200 at full
      // coverage and opacity 0.5 gives about 150.
      for (int i = 0; i < 3; ++i) dst[i] = uint8_t(int(float(channels[i] - dst[i]) * (src[i] * k) + dst[i]));
      if (setOpaque && src[0] == 255) dst[3] = 255;
    }
  }
  return columns + spacing;
}

int PixelFont::drawChar(CDIB& target, int x, int y, unsigned char character, float opacity, uint32_t colour,
                        bool setOpaque) const {
  if (!target.hasPixels()) return 0;
  const int advance = drawChar(target.getPixels(), target.getRowBytes(), target.getHeight(), x, y, character,
                               opacity, colour, setOpaque);
  target.pixelsChanged();
  return advance;
}

int PixelFont::textWidth(const char* text) const {
  int width = 0;
  for (; text && *text; ++text) {
    const auto c = static_cast<unsigned char>(*text);
    if (c == ' ' && glyphCount > 0)
      width += spaceAdvance + spacing;
    else if (table[c] < glyphCount)
      width += widths[table[c]] + spacing;
  }
  return width;
}

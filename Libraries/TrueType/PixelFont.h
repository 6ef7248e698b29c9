#pragma once
// The bitmap pixel font: a strip of small fixed-height glyphs in a bundle bitmap, drawn in
// software into pixel buffers (meters, value texts, the generic editor).
#include <array>
#include <cstdint>

class CDIB;

// Glyph n of a strip is the n-th cell from the left and shows the n-th character of this order.
inline constexpr char kPixelFontGlyphOrder[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.%-,+#:/";
inline constexpr int kPixelFontGlyphs = 70;

// Cell size and spacing of a strip: 9 x 11 with spacing 2 for a strip exactly 11 pixels high, else
// the given values.
struct PixelFontCells {
  int width, height, spacing;
};
PixelFontCells pixelFontCells(int stripHeight, int cellWidth = 7, int cellHeight = 9, int spacing = 1);
// The drawn width of a cell: the rightmost column (counting from 1) with a non-zero red byte, at
// least 1. Rows beyond the strip are not read.
int pixelGlyphWidth(const CDIB& strip, int cellLeft, int cellWidth, int cellHeight);

class PixelFont {
public:
  PixelFont() = default;
  PixelFont(CDIB* strip, int cellWidth = 7, int cellHeight = 9, int spacing = 1) {
    init(strip, cellWidth, cellHeight, spacing);
  }
  ~PixelFont();
  PixelFont(const PixelFont&) = delete;
  PixelFont& operator=(const PixelFont&) = delete;

  // Takes a reference to the strip; a strip without pixels leaves the font empty.
  void init(CDIB* strip, int cellWidth, int cellHeight, int spacing);

  // Draws one character into 32-bit pixels (rowBytes per row, rows rows) with its top-left at
  // (x, y), mixing colour 0x00RRGGBB by each glyph byte x opacity (0..1); with setOpaque a fully
  // covered pixel becomes opaque. Answers the advance (drawn columns + spacing), 0 when nothing
  // was drawn. Rows and columns outside the buffer are skipped.
  int drawChar(uint8_t* pixels, int rowBytes, int rows, int x, int y, unsigned char character, float opacity,
               uint32_t colour, bool setOpaque) const;
  int drawChar(CDIB& target, int x, int y, unsigned char character, float opacity, uint32_t colour,
               bool setOpaque) const;
  // The advance of a whole text.
  int textWidth(const char* text) const;

  int getCellWidth() const { return cellWidth; }
  int getCellHeight() const { return cellHeight; }
  int getSpacing() const { return spacing; }
  int getSpaceAdvance() const { return spaceAdvance; }
  int getGlyphCount() const { return glyphCount; }
  bool isEmpty() const { return glyphCount == 0; }

private:
  CDIB* strip = nullptr;
  int cellWidth = 7, cellHeight = 9, spacing = 1, spaceAdvance = 3, glyphCount = 0;
  std::array<uint8_t, 256> table{};
  std::array<uint8_t, kPixelFontGlyphs> widths{};
};

#pragma once
// Glyph atlases on the CPU side: one row of the 96 printable codes of a TrueType font (or of the
// pixel font strip) at device resolution, with a record per glyph, the texels to upload and the
// quads a string needs. The OpenGL context owns the texture made from them.
#include <array>
#include <cstdint>
#include <vector>

#include "Geometry.h"

class CDIB;
class TrueTypeFont;

struct AtlasGlyph {
  int glyphIndex = 0;
  // Atlas rectangle in texels.
  uint16_t left = 0, top = 0, right = 0, bottom = 0;
  // Glyph box from the pen and the baseline, device pixels.
  int xOffset = 0, yOffset = 0;
  // Pen advance, device pixels.
  float advance = 0;
};

struct GlyphAtlas {
  static constexpr int kFirstCode = 32, kCodes = 96;

  const TrueTypeFont* font = nullptr;  // none for the pixel font
  float pixelSize = 0;                 // asked-for size, without the backing scale
  float scale = 0;                     // font scale for pixelSize x backingScale
  // Record coordinates divided by these give texture coordinates.
  int atlasWidth = 0, atlasHeight = 0;
  int ascent = 0;
  float backingScale = 1;
  bool kerning = true;
  std::array<AtlasGlyph, kCodes> glyphs{};

  // The pixel font's cells.
  bool pixelFont = false;
  int cellWidth = 0, cellHeight = 0, spacing = 0;

  // Texels to upload: texelWidth x texelHeight, four bytes each in memory order blue, green, red,
  // alpha, white premultiplied by the coverage (all four bytes equal).
  int texelWidth = 0, texelHeight = 0;
  std::vector<uint8_t> texels;

  const AtlasGlyph* glyphFor(unsigned char code) const {
    return code >= kFirstCode && code < kFirstCode + kCodes ? &glyphs[code - kFirstCode] : nullptr;
  }
  // TrueType atlas: measureText at pixelSize, both truncated; pixel font: the sum of the advances
  // of the codes 32 to 127 / backingScale, truncated, and the cell height. Answers the width.
  int measure(const char* text, int* width, int* height) const;
};

// The atlas of a font at pixelSize x backingScale device pixels. "$" shows a bullet (U+2022), "~"
// a left arrow (U+2190) and code 127 a right arrow (U+2192). No font or a size not above 0 gives
// an empty atlas.
GlyphAtlas buildGlyphAtlas(const TrueTypeFont* font, float pixelSize, float backingScale);
// The atlas of a pixel-font strip; its texels are the strip's own at strip size.
GlyphAtlas buildPixelGlyphAtlas(const CDIB& strip, float backingScale);

// The quads of a string: 4 vertices (x, y, 0) per quad in points and 4 texture coordinates (s, t)
// per quad, corners top-left, top-right, bottom-right, bottom-left.
struct GlyphQuads {
  std::vector<float> vertices;
  std::vector<float> texCoords;
  size_t quadCount() const { return vertices.size() / 12; }
};

// Lays out the bytes 32 to 127 of a text (others are skipped and do not move the pen) from the
// point (x, y) in points: the baseline sits ascent x verticalScale below y. With clipping each quad
// is cut to the clip rectangle (points) and its texture rectangle moved by the integer parts of
// the cuts; a quad cut away entirely is dropped. out is cleared first.
void layoutBakedString(const GlyphAtlas& atlas, const char* text, const CRect& clip, bool clipping, float x, float y,
                       float horizontalScale, float verticalScale, GlyphQuads& out);

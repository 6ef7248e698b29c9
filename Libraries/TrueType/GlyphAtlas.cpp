/*
 * Packs the glyphs for codes 32 to 127 into one texel row and turns strings into textured quads
 * cut from that row. Two builders, one for outline fonts and one for a bitmap strip, fill the same
 * records, so layout and measuring mostly need not know which kind they read. Records hold device
 * pixels, while callers pass and receive points; backingScale converts between the two. An atlas
 * whose width or height is still 0 counts as empty and yields no quads. The TrueType atlas keeps a
 * bare pointer to its font, which must outlive it because layout and measuring read it again.
 */
#include "GlyphAtlas.h"

#include <algorithm>
#include <cmath>

#include <stb_truetype.h>

#include "CDIB.h"
#include "PixelFont.h"
#include "TrueTypeFont.h"

namespace {
// Widest atlas row made; glyphs that would reach beyond it keep empty records.
constexpr int kMaxAtlasWidth = 16384;
// Includes the empty row above and below a glyph. Together the two limits keep each packed
// coordinate well inside the uint16_t fields.
constexpr int kMaxAtlasHeight = 2048;

// The swap happens while the atlas is built; the record stays under the typed code, so layout
// finds the bullet by looking up '$'.
uint32_t atlasCodePoint(int code) {
  switch (code) {
    case '$': return 0x2022;  // bullet
    case '~': return 0x2190;  // leftwards arrow
    case 127: return 0x2192;  // rightwards arrow
    default: return uint32_t(code);
  }
}
} // namespace

GlyphAtlas buildGlyphAtlas(const TrueTypeFont* font, float pixelSize, float backingScale) {
  GlyphAtlas atlas;
  atlas.font = font;
  atlas.pixelSize = pixelSize;
  atlas.backingScale = backingScale;
  atlas.kerning = true;
  // The negated comparisons also reject NaN, and the last test catches two finite factors whose
  // product overflows. The atlas returned here has width 0, which layoutBakedString takes as
  // nothing to draw.
  if (!font || !(pixelSize > 0.0f) || !(backingScale > 0.0f) || !std::isfinite(pixelSize * backingScale))
    return atlas;
  const stbtt_fontinfo* info = font->info();
  atlas.scale = font->scaleForPixelHeight(pixelSize * backingScale);
  atlas.ascent = int(float(font->ascender()) * atlas.scale);
  // Starting at 1 leaves column 0 empty, so filtering at the first glyph's left edge picks up no
  // stray coverage.
  int cursor = 1, tallest = 0;
  for (int code = GlyphAtlas::kFirstCode; code < GlyphAtlas::kFirstCode + GlyphAtlas::kCodes; ++code) {
    AtlasGlyph& g = atlas.glyphs[size_t(code - GlyphAtlas::kFirstCode)];
    g.glyphIndex = font->glyphIndex(atlasCodePoint(code));
    int advance = 0, lsb = 0, x0, y0, x1, y1;
    stbtt_GetGlyphHMetrics(info, g.glyphIndex, &advance, &lsb);
    stbtt_GetGlyphBitmapBox(info, g.glyphIndex, atlas.scale, atlas.scale, &x0, &y0, &x1, &y1);
    // The metrics are stored before the size test, so a glyph too big for the atlas still moves
    // the pen although it has no image.
    g.advance = float(advance) * atlas.scale;
    g.xOffset = x0;
    g.yOffset = y0;
    if (cursor + (x1 - x0) + 2 > kMaxAtlasWidth || y1 - y0 + 2 > kMaxAtlasHeight) continue;
    g.left = uint16_t(cursor);
    g.top = 1;
    g.right = uint16_t(cursor + x1 - x0);
    g.bottom = uint16_t(y1 - y0 + 1);
    tallest = std::max(tallest, y1 - y0);
    // With cursor 1 and a box 7 wide, left is 1, right is 8 and the next glyph starts at 10. A
    // space has an empty box, so left equals right.
    cursor = g.right + 2;  // two empty texels between glyphs
  }
  atlas.atlasWidth = atlas.texelWidth = cursor;
  // Glyphs start at row 1, so the tallest one still has an empty row under it.
  atlas.atlasHeight = atlas.texelHeight = tallest + 2;

  const size_t W = size_t(atlas.atlasWidth), H = size_t(atlas.atlasHeight);
  std::vector<uint8_t> coverage(W * H);
  // Records without area are passed over. Each glyph is limited to its own box, with the atlas
  // width as stride, so its neighbours stay untouched.
  for (const AtlasGlyph& g : atlas.glyphs)
    if (g.right > g.left && g.bottom > g.top)
      stbtt_MakeGlyphBitmap(info, coverage.data() + size_t(g.top) * W + g.left, g.right - g.left, g.bottom - g.top,
                            int(W), atlas.scale, atlas.scale, g.glyphIndex);
  atlas.texels.resize(W * H * 4);
  for (size_t i = 0; i < W * H; ++i) std::fill_n(atlas.texels.begin() + ptrdiff_t(i * 4), 4, coverage[i]);
  return atlas;
}

// Record offsets and ascent stay 0, so the y given to layout is the top of the cell and not a
// baseline. Records and atlasWidth are both multiplied by the backing scale while the texels keep
// the strip's size. The factor cancels in texture coordinates: cell 1 of a 490-wide strip at scale
// 2 starts at 14 / 980, the same as 7 / 490.
GlyphAtlas buildPixelGlyphAtlas(const CDIB& strip, float backingScale) {
  GlyphAtlas atlas;
  atlas.pixelFont = true;
  atlas.kerning = false;
  atlas.ascent = 0;
  atlas.backingScale = backingScale;
  const PixelFontCells cells = pixelFontCells(strip.getHeight());
  atlas.cellWidth = cells.width;
  atlas.cellHeight = cells.height;
  atlas.spacing = cells.spacing;
  // The cell sizes are already set, so measure still reports a cell height for a strip without
  // pixels.
  if (!strip.hasPixels() || !(backingScale > 0.0f)) return atlas;
  const float b = backingScale;

  atlas.texelWidth = strip.getWidth();
  atlas.texelHeight = strip.getHeight();
  atlas.texels.resize(size_t(atlas.texelWidth) * size_t(atlas.texelHeight) * 4);
  for (int y = 0; y < strip.getHeight(); ++y) {
    const uint8_t* src = strip.getPixels() + size_t(y) * size_t(strip.getRowBytes());
    uint8_t* dst = atlas.texels.data() + size_t(y) * size_t(atlas.texelWidth) * 4;
    // Byte 2 of a pixel is the red one that pixelGlyphWidth tests too, so measured width and
    // coverage come from the same channel.
    for (int x = 0; x < strip.getWidth(); ++x) std::fill_n(dst + size_t(x) * 4, 4, src[size_t(x) * 4 + 2]);
  }

  // Codes the strip lacks keep left and right at 0 and thus have no width, so layout makes no quad
  // for them.
  for (AtlasGlyph& g : atlas.glyphs) g.bottom = uint16_t(std::clamp(int(float(cells.height) * b), 0, 65535));
  // The 3 must match spaceAdvance in PixelFont. With spacing 1 at scale 2 a space moves the pen 8
  // device pixels.
  atlas.glyphs[' ' - GlyphAtlas::kFirstCode].advance = float(cells.spacing + 3) * b;
  const int count = std::min(strip.getWidth() / cells.width, kPixelFontGlyphs);
  for (int i = 0; i < count; ++i) {
    const int w = pixelGlyphWidth(strip, i * cells.width, cells.width, cells.height);
    AtlasGlyph& g = atlas.glyphs[size_t(static_cast<unsigned char>(kPixelFontGlyphOrder[i]) - GlyphAtlas::kFirstCode)];
    g.left = uint16_t(std::clamp(int(float(cells.width * i) * b), 0, 65535));
    g.right = uint16_t(std::clamp(int(float(w + cells.width * i) * b), 0, 65535));
    g.advance = float(w + cells.spacing) * b;
  }
  atlas.atlasWidth = int(float(strip.getWidth()) * b);
  atlas.atlasHeight = int(float(strip.getHeight()) * b);
  return atlas;
}

// The pixel font sums device-pixel advances and divides the scale out at the end; the TrueType
// branch measures at pixelSize and is in points from the start. A null text has width 0 in both.
int GlyphAtlas::measure(const char* text, int* width, int* height) const {
  int w = 0, h = 0;
  if (pixelFont) {
    float sum = 0;
    for (const char* p = text; p && *p; ++p)
      if (const AtlasGlyph* g = glyphFor(static_cast<unsigned char>(*p))) sum += g->advance;
    w = backingScale > 0 ? int(sum / backingScale) : 0;
    h = cellHeight;
  } else {
    float fw = 0, fh = 0;
    measureText(font, text, &fw, &fh, pixelSize);
    w = int(fw);
    h = int(fh);
  }
  if (width) *width = w;
  if (height) *height = h;
  return w;
}

// Positions are kept in device pixels as doubles and divided by the backing scale just before they
// are stored, which limits rounding drift along the string.
void layoutBakedString(const GlyphAtlas& atlas, const char* text, const CRect& clip, bool clipping, float x, float y,
                       float horizontalScale, float verticalScale, GlyphQuads& out) {
  out.vertices.clear();
  out.texCoords.clear();
  if (!text || !*text || atlas.atlasWidth <= 0 || atlas.atlasHeight <= 0 || !(atlas.backingScale > 0.0f)) return;
  const double b = atlas.backingScale;
  double pen = x * b;
  const double baseline = y * b + atlas.ascent * double(verticalScale);
  const double cl = clip.left * b, ct = clip.top * b, cr = clip.right * b, cb = clip.bottom * b;
  const double tw = atlas.atlasWidth, th = atlas.atlasHeight;
  const bool kern = atlas.kerning && atlas.font;
  for (const char* p = text; *p; ++p) {
    const AtlasGlyph* g = atlas.glyphFor(static_cast<unsigned char>(*p));
    if (!g) continue;
    double x0 = pen + g->xOffset * double(horizontalScale), y0 = baseline + g->yOffset * double(verticalScale);
    double x1 = x0 + (g->right - g->left) * double(horizontalScale);
    double y1 = y0 + (g->bottom - g->top) * double(verticalScale);
    double sl = g->left, st = g->top, sr = g->right, sb = g->bottom;
    if (clipping) {
      // The screen edge moves exactly but the texture edge by whole texels: an x0 of 10 against a
      // clip of 12.6 becomes 12.6, and sl grows by 2.
      if (x0 < cl) { sl += std::trunc(cl - x0); x0 = cl; }
      if (x1 > cr) { sr -= std::trunc(x1 - cr); x1 = cr; }
      if (y0 < ct) { st += std::trunc(ct - y0); y0 = ct; }
      if (y1 > cb) { sb -= std::trunc(y1 - cb); y1 = cb; }
    }
    // Spaces and quads cut away entirely fail this test, but the pen still moves on below.
    if (x1 > x0 && y1 > y0) {
      const float vx0 = float(x0 / b), vy0 = float(y0 / b), vx1 = float(x1 / b), vy1 = float(y1 / b);
      out.vertices.insert(out.vertices.end(), {vx0, vy0, 0, vx1, vy0, 0, vx1, vy1, 0, vx0, vy1, 0});
      const float s0 = float(sl / tw), t0 = float(st / th), s1 = float(sr / tw), t1 = float(sb / th);
      out.texCoords.insert(out.texCoords.end(), {s0, t0, s1, t0, s1, t1, s0, t1});
    }
    double advance = g->advance;
    if (kern) {
      // At the last character p[1] is the terminator, which has no record, so kerning is taken
      // against glyph 0. The result is in font units and needs atlas.scale.
      const AtlasGlyph* next = atlas.glyphFor(static_cast<unsigned char>(p[1]));
      advance += stbtt_GetGlyphKernAdvance(atlas.font->info(), g->glyphIndex, next ? next->glyphIndex : 0) *
                 double(atlas.scale);
    }
    pen += advance * horizontalScale;
  }
}

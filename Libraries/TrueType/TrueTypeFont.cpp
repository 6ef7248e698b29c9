/*
 * Loads font files, checks their table directory and turns UTF-8 strings into sizes or coverage
 * bitmaps through stb_truetype. A font exists only after its directory, the library's setup and
 * its vertical metrics have all been accepted. Measuring and rasterising decode text the same way
 * and use the same pen step, advance plus kerning times scale, so without letter spacing their
 * pens agree. The parsed record points into the font's own byte string, so those bytes must stay
 * put and unchanged for the font's life.
 */
#include "TrueTypeFont.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include <stb_truetype.h>

namespace {

// TrueType numbers are stored high byte first. The casts come before the shifts, so a top byte of
// 0x80 or more does not overflow a signed int.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }

// The rasteriser trusts every offset in the file; a table directory or a table reaching past the
// end of the data is refused before it is handed over.
bool tablesInside(const std::string& data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  // The header takes 12 bytes and each directory entry 16, so a file with 10 tables needs at least
  // 172 bytes.
  if (size < 12) return false;
  const size_t tables = be16(p + 4);
  if (tables == 0 || 12 + tables * 16 > size) return false;
  for (size_t i = 0; i < tables; ++i) {
    const unsigned char* entry = p + 12 + i * 16;
    // Held in 64 bits so that the sum of two 32-bit values cannot wrap round and pass the test.
    const uint64_t offset = be32(entry + 8), length = be32(entry + 12);
    if (offset + length > size) return false;
  }
  return true;
}

// 64 MiB, applied both to a whole text bitmap and to the box of a single glyph.
constexpr size_t kMaxCoverageBytes = size_t(64) << 20;

} // namespace

// Constructor and destructor are defined here because the header only declares stbtt_fontinfo, and
// unique_ptr needs the full type to create and delete it.
TrueTypeFont::TrueTypeFont() : record(std::make_unique<stbtt_fontinfo>()) {}
TrueTypeFont::~TrueTypeFont() = default;

std::unique_ptr<TrueTypeFont> TrueTypeFont::fromData(std::string bytes) {
  if (!tablesInside(bytes)) return nullptr;
  std::unique_ptr<TrueTypeFont> font(new TrueTypeFont());
  // The bytes must reach their final place before the library is set up, since the record keeps
  // pointers into them.
  font->data = std::move(bytes);
  if (!stbtt_InitFont(font->record.get(), reinterpret_cast<const unsigned char*>(font->data.data()), 0))
    return nullptr;
  stbtt_GetFontVMetrics(font->record.get(), &font->ascent, &font->descent, &font->gap);
  // This difference is the divisor in scaleForPixelHeight, so a font where it is 0 is refused.
  if (font->ascent - font->descent == 0) return nullptr;
  return font;
}

std::unique_ptr<TrueTypeFont> TrueTypeFont::fromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // The extra parentheses around the first iterator stop the line from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return fromData(std::move(bytes));
}

float TrueTypeFont::scaleForPixelHeight(float pixelHeight) const {
  return stbtt_ScaleForPixelHeight(record.get(), pixelHeight);
}

int TrueTypeFont::ascentPixels(float pixelHeight) const { return int(float(ascent) * scaleForPixelHeight(pixelHeight)); }

// The bound keeps the cast to int in range; anything above the last Unicode code point maps to
// glyph 0.
int TrueTypeFont::glyphIndex(uint32_t codePoint) const {
  return codePoint > 0x10FFFF ? 0 : stbtt_FindGlyphIndex(record.get(), int(codePoint));
}

// Worked example: 0xC3 0xA9 has two leading 1 bits, so n is 2; the lead leaves 3, and 3 x 64 + 41
// gives 233. A stray byte from 0x80 to 0xBF counts as n = 1 and returns its low six bits.
uint32_t decodeUtf8(const char*& cursor) {
  const auto lead = static_cast<unsigned char>(*cursor);
  if (lead == 0) return 0;
  ++cursor;
  if (lead < 0x80) return lead;
  if (lead >= 0xF8) return 0xFFFD;
  int n = 0;
  while (lead & (0x80 >> n)) ++n;
  uint32_t value = lead & (0x7Fu >> n);
  for (int i = 1; i < n; ++i) {
    const auto next = static_cast<unsigned char>(*cursor);
    // The cursor is left on the terminator, so a caller looping until 0 stops there.
    if (next == 0) return 0xFFFD;
    value = value * 64 + (next & 0x3F);
    ++cursor;
  }
  return value;
}

namespace {

// The loop ends because decodeUtf8 moves at least one byte except at the terminator.
std::vector<int> glyphsOf(const TrueTypeFont& font, const char* text) {
  std::vector<int> glyphs;
  while (*text) glyphs.push_back(font.glyphIndex(decodeUtf8(text)));
  return glyphs;
}

} // namespace

void measureText(const TrueTypeFont* font, const char* text, float* width, float* height, float pixelHeight) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!font || !text || !*text) return;
  const std::vector<int> glyphs = glyphsOf(*font, text);
  const stbtt_fontinfo* info = font->info();
  const float scale = font->scaleForPixelHeight(pixelHeight);
  float x = 0.0f;
  int bottom = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    // The last glyph has no follower, so its kerning is looked up against glyph 0.
    const int g = glyphs[i], next = i + 1 < glyphs.size() ? glyphs[i + 1] : 0;
    // The box depends on where in a pixel the pen stands: at 7.25 the glyph is measured with a
    // shift of 0.25.
    const float f = x - std::floor(x);
    int advance = 0, lsb = 0, x0, y0, x1, y1;
    stbtt_GetGlyphHMetrics(info, g, &advance, &lsb);
    stbtt_GetGlyphBitmapBoxSubpixel(info, g, scale, scale, f, 0.0f, &x0, &y0, &x1, &y1);
    // Rows count downwards from the baseline, so y1 is the depth below it; text without descenders
    // leaves bottom at 0.
    bottom = std::max(bottom, y1);
    x += float(advance + stbtt_GetGlyphKernAdvance(info, g, next)) * scale;
  }
  if (width) *width = x;
  if (height) *height = float(bottom + font->ascentPixels(pixelHeight) + 1);
}

// Works in two passes: the first walks the pen, notes where each glyph starts and finds the size,
// the second rasterises at those places. The bitmap has to be sized before anything is drawn.
std::unique_ptr<uint8_t[]> rasterizeText(const TrueTypeFont* font, const char* text, int& width, int& height,
                                         float pixelHeight, float startX, float verticalShift, float letterSpacing) {
  width = height = 0;
  if (!font || !text || !*text || !std::isfinite(startX) || !std::isfinite(verticalShift) ||
      !std::isfinite(letterSpacing))
    return nullptr;
  const std::vector<int> glyphs = glyphsOf(*font, text);
  const stbtt_fontinfo* info = font->info();
  const float scale = font->scaleForPixelHeight(pixelHeight);
  if (!(scale > 0.0f) || !std::isfinite(scale)) return nullptr;
  const int ascentPixels = font->ascentPixels(pixelHeight);

  struct Pen {
    float fraction;
    int column;
  };
  std::vector<Pen> pens;
  pens.reserve(glyphs.size());
  float x = startX;
  int bottom = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const int g = glyphs[i], next = i + 1 < glyphs.size() ? glyphs[i + 1] : 0;
    const float f = x - std::floor(x);
    pens.push_back({f, int(std::floor(x))});
    int advance = 0, lsb = 0, x0, y0, x1, y1;
    stbtt_GetGlyphHMetrics(info, g, &advance, &lsb);
    stbtt_GetGlyphBitmapBoxSubpixel(info, g, scale, scale, f, 0.0f, &x0, &y0, &x1, &y1);
    bottom = std::max(bottom, y1);
    x += float(advance + stbtt_GetGlyphKernAdvance(info, g, next)) * scale + letterSpacing;
  }
  // A downward shift moves the descenders down as well: the bitmap grows by it so that they stay.
  const int shiftRows = verticalShift > 0 ? int(std::ceil(verticalShift)) : 0;
  // Clamped as a double before the conversion, because an out-of-range value cannot be cast to
  // int. Strongly negative letter spacing can bring the pen back past 0 and gives width 0.
  width = int(std::clamp(std::ceil(double(x)), 0.0, 1e9));
  // With ascent 12, depth 3 and a shift of 1.5 this is 12 + 3 + 3 + 2 = 20 rows.
  height = std::max(0, ascentPixels + bottom + 3 + shiftRows);
  if (width == 0 || height == 0 || size_t(width) * size_t(height) > kMaxCoverageBytes) return nullptr;

  // The trailing parentheses zero the buffer, which matters because coverage is added to it.
  // nothrow turns a failed allocation into null.
  std::unique_ptr<uint8_t[]> bitmap(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]());
  if (!bitmap) return nullptr;
  // Each glyph is rasterised into a scratch bitmap of its own box and added into the text's: the
  // rasteriser writes whole rows of the bitmap it is given, so glyphs sharing rows cannot be drawn
  // into one bitmap directly.
  std::vector<uint8_t> scratch;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(info, glyphs[i], &vertices);
    // A space has no outline and is skipped; its advance was already counted in the first pass.
    if (count > 0 && vertices) {
      int x0, y0, x1, y1;
      // Fraction and shift must be the ones given to stbtt_Rasterize below, or the box would not
      // fit the shape.
      stbtt_GetGlyphBitmapBoxSubpixel(info, glyphs[i], scale, scale, pens[i].fraction, verticalShift, &x0, &y0, &x1,
                                      &y1);
      const int gw = x1 - x0, gh = y1 - y0;
      if (gw > 0 && gh > 0 && size_t(gw) * size_t(gh) <= kMaxCoverageBytes) {
        scratch.assign(size_t(gw) * size_t(gh), 0);
        stbtt__bitmap target{gw, gh, gw, scratch.data()};
        // 0.35 is the flatness tolerance in pixels for curves; the 1 flips y, since font outlines
        // point up and rows run down.
        stbtt_Rasterize(&target, 0.35f, vertices, count, scale, scale, pens[i].fraction, verticalShift, x0, y0, 1,
                        nullptr);
        const int left = pens[i].column + x0, top = ascentPixels + 1 + y0;
        // The loop bounds clip to the bitmap: with top at -2 it starts at row 2 of the glyph.
        for (int r = std::max(0, -top); r < gh && top + r < height; ++r) {
          const uint8_t* src = scratch.data() + size_t(r) * size_t(gw);
          uint8_t* dst = bitmap.get() + size_t(top + r) * size_t(width);
          // Overlapping glyphs add up and stop at 255, so 200 + 100 does not wrap to 44.
          for (int c = std::max(0, -left); c < gw && left + c < width; ++c)
            dst[left + c] = uint8_t(std::min(255, dst[left + c] + src[c]));
        }
      }
    }
    stbtt_FreeShape(info, vertices);
  }
  return bitmap;
}

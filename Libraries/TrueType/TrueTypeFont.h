#pragma once
// TrueType fonts for editor text: a font file held in memory with its parsed tables, UTF-8
// decoding, measuring and rasterising strings into 8-bit coverage bitmaps.
#include <cstdint>
#include <memory>
#include <string>

struct stbtt_fontinfo;

class TrueTypeFont {
public:
  // A font from the bytes of a TrueType file; null when they are not a font this reader can use.
  // The table directory is checked against the data's length before any table is read.
  static std::unique_ptr<TrueTypeFont> fromData(std::string bytes);
  // The same from a file; null when it cannot be read.
  static std::unique_ptr<TrueTypeFont> fromFile(const std::string& path);
  ~TrueTypeFont();
  TrueTypeFont(const TrueTypeFont&) = delete;
  TrueTypeFont& operator=(const TrueTypeFont&) = delete;

  // The rasteriser's record of the font, for code that calls it directly.
  const stbtt_fontinfo* info() const { return record.get(); }
  // Signed 16-bit ascender, descender (negative) and line gap of the horizontal header.
  int ascender() const { return ascent; }
  int descender() const { return descent; }
  int lineGap() const { return gap; }
  // Pixel height / (ascender - descender).
  float scaleForPixelHeight(float pixelHeight) const;
  // int(ascender x scale) for that pixel height.
  int ascentPixels(float pixelHeight) const;
  // 0 when the font has no glyph for the code point.
  int glyphIndex(uint32_t codePoint) const;

private:
  TrueTypeFont();
  std::string data;
  std::unique_ptr<stbtt_fontinfo> record;
  int ascent = 0, descent = 0, gap = 0;
};

// The next code point of a 0-terminated UTF-8 text; advances the cursor past it. A byte below 0x80
// is itself; a lead byte with n leading 1 bits takes n - 1 following bytes (not validated). Bytes
// 0xF8 to 0xFF take one byte and give U+FFFD, and so does a sequence cut short by the terminating
// 0, which is never passed. At the terminator the answer is 0 and the cursor stays.
uint32_t decodeUtf8(const char*& cursor);

// Width (pen advance with kerning) and height (lowest glyph bottom + ascentPixels + 1) of a text
// at a pixel height; an empty text (or no font) measures 0 by 0. Either output may be null.
void measureText(const TrueTypeFont* font, const char* text, float* width, float* height, float pixelHeight);

// A coverage bitmap of the text: width x height bytes, row stride width, the pen starting at
// startX, the baseline at row ascentPixels + 1 + verticalShift, letterSpacing pixels added after
// every character. width and height are reported even when no bitmap follows (empty text, a zero
// size, or a failed allocation).
std::unique_ptr<uint8_t[]> rasterizeText(const TrueTypeFont* font, const char* text, int& width, int& height,
                                         float pixelHeight, float startX = 0.0f, float verticalShift = 0.0f,
                                         float letterSpacing = 0.0f);

// UTF-8 decoding, font loading, measuring and rasterising strings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb_truetype.h>

#include "FontFixture.h"

namespace {

struct Utf8Case {
  const char* name;
  const char* text;
  std::vector<uint32_t> codePoints;
};

TEST(Utf8, DecodesAndNeverReadsPastTheEnd) {
  const Utf8Case cases[] = {
      {"ascii", "Az", {'A', 'z'}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x80\xA2", {0x2022}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"lone continuation byte", "\xBF" "A", {0x3F, 'A'}},
      {"0xF8 to 0xFF take one byte", "\xF8" "A" "\xFF\xFE" "B", {0xFFFD, 'A', 0xFFFD, 0xFFFD, 'B'}},
      {"lead byte at the end", "A\xE2", {'A', 0xFFFD}},
      {"sequence cut by the end", "\xE2\x80", {0xFFFD}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* cursor = c.text;
    const char* const end = c.text + std::char_traits<char>::length(c.text);
    std::vector<uint32_t> got;
    while (*cursor) {
      got.push_back(decodeUtf8(cursor));
      ASSERT_LE(cursor, end);
    }
    EXPECT_EQ(got, c.codePoints);
    EXPECT_EQ(decodeUtf8(cursor), 0u);  // at the terminator: 0, cursor stays
    EXPECT_EQ(cursor, end);
  }
}

TEST(FontLoading, RefusesWhatIsNotAWholeFont) {
  EXPECT_EQ(TrueTypeFont::fromData(""), nullptr);
  EXPECT_EQ(TrueTypeFont::fromData("garbage that is no font at all"), nullptr);
  EXPECT_EQ(TrueTypeFont::fromFile("/nonexistent/font.ttf"), nullptr);
  REQUIRE_TEST_FONT();
  std::ifstream in(kTestFontPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(TrueTypeFont::fromData(bytes), nullptr);
  // Cut short, its tables reach past the end: refused before the rasteriser reads them.
  EXPECT_EQ(TrueTypeFont::fromData(bytes.substr(0, bytes.size() / 2)), nullptr);
  EXPECT_EQ(TrueTypeFont::fromData(bytes.substr(0, 200)), nullptr);
}

float width(const char* text, float px = 13.0f) {
  float w = -1, h = -1;
  measureText(testFont(), text, &w, &h, px);
  return w;
}

TEST(MeasureText, WidthsHeightsAndKerning) {
  REQUIRE_TEST_FONT();
  const TrueTypeFont* font = testFont();
  float w = -1, h = -1;
  measureText(font, "", &w, &h, 13);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  measureText(nullptr, "abc", &w, &h, 13);
  EXPECT_EQ(w, 0);
  measureText(font, "x", nullptr, nullptr, 13);  // outputs are optional

  const float scale = font->scaleForPixelHeight(13);
  int advance = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(font->info(), '$', &advance, &lsb);
  EXPECT_FLOAT_EQ(width("$"), advance * scale);  // the dollar itself, not the atlas's bullet

  // Height: the lowest glyph bottom + ascent + 1; a descender makes it taller.
  measureText(font, "HIT", &w, &h, 13);
  const float plain = h;
  measureText(font, "HIg", &w, &h, 13);
  EXPECT_GT(h, plain);
  EXPECT_EQ(plain, float(font->ascentPixels(13) + 1));  // nothing below the baseline

  EXPECT_NEAR(width("Hello", 26), 2 * width("Hello", 13), 0.5);
  EXPECT_NEAR(width("aaaa"), 4 * width("a"), 0.01);
}

TEST(MeasureText, KernedPairsAreNarrower) {
  // OpenSans keeps its pairs where the rasteriser does not read them; DejaVu Sans (Debian
  // fonts-dejavu-core) has a kerning table it reads.
  std::unique_ptr<TrueTypeFont> kerned;
  for (const char* path : {kTestFontPath, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    kerned = TrueTypeFont::fromFile(path);
    if (kerned && stbtt_GetCodepointKernAdvance(kerned->info(), 'A', 'V') != 0) break;
    kerned.reset();
  }
  if (!kerned) GTEST_SKIP() << "no installed test font kerns A V";
  auto w = [&](const char* text) {
    float width = 0;
    measureText(kerned.get(), text, &width, nullptr, 13);
    return width;
  };
  const float scale = kerned->scaleForPixelHeight(13);
  const int kern = stbtt_GetCodepointKernAdvance(kerned->info(), 'A', 'V');
  EXPECT_LT(w("AV"), w("A") + w("V"));
  EXPECT_NEAR(w("AV"), w("A") + w("V") + kern * scale, 1e-3);
}

// Column ranges that hold ink, left to right.
std::vector<std::pair<int, int>> inkRuns(const uint8_t* bitmap, int w, int h) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < w; ++x) {
    bool ink = false;
    for (int y = 0; y < h; ++y) ink |= bitmap[y * w + x] > 64;
    if (ink && (runs.empty() || runs.back().second != x - 1))
      runs.push_back({x, x});
    else if (ink)
      runs.back().second = x;
  }
  return runs;
}

int firstInkRow(const uint8_t* bitmap, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (bitmap[y * w + x]) return y;
  return -1;
}

TEST(RasterizeText, EveryGlyphLandsAtItsPen) {
  REQUIRE_TEST_FONT();
  const TrueTypeFont* font = testFont();
  int w = 0, h = 0;
  auto bitmap = rasterizeText(font, "I I I I", w, h, 20);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(w, int(std::ceil(width("I I I I", 20))));
  EXPECT_EQ(h, font->ascentPixels(20) + 3);
  EXPECT_EQ(inkRuns(bitmap.get(), w, h).size(), 4u);  // all four strokes, not just the last one

  // Capital I stands on the baseline at row ascentPixels + 1.
  int lastInk = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (bitmap[y * w + x] > 128) lastInk = y;
  EXPECT_EQ(lastInk, font->ascentPixels(20));
}

TEST(RasterizeText, SpaceEmptyShiftAndSpacing) {
  REQUIRE_TEST_FONT();
  const TrueTypeFont* font = testFont();
  int w = -1, h = -1;
  EXPECT_EQ(rasterizeText(font, "", w, h, 13), nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(rasterizeText(nullptr, "abc", w, h, 13), nullptr);

  auto space = rasterizeText(font, " ", w, h, 13);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(w, int(std::ceil(width(" "))));
  EXPECT_EQ(h, font->ascentPixels(13) + 3);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(space[size_t(i)], 0);

  int w0, h0, w5, h5;
  auto plain = rasterizeText(font, "Tg", w0, h0, 26);
  auto shifted = rasterizeText(font, "Tg", w5, h5, 26, 0, 5);
  ASSERT_TRUE(plain && shifted);
  EXPECT_EQ(w5, w0);
  EXPECT_EQ(h5, h0 + 5);  // the descender of g keeps its rows
  EXPECT_EQ(firstInkRow(shifted.get(), w5, h5), firstInkRow(plain.get(), w0, h0) + 5);
  // Both images hold the same ink, the shifted one lower.
  long sum0 = 0, sum5 = 0;
  for (int i = 0; i < w0 * h0; ++i) sum0 += plain[size_t(i)];
  for (int i = 0; i < w5 * h5; ++i) sum5 += shifted[size_t(i)];
  EXPECT_NEAR(double(sum5), double(sum0), sum0 * 0.02);

  int ws, hs;
  auto spaced = rasterizeText(font, "abcd", ws, hs, 13, 0, 0, 2);
  ASSERT_NE(spaced, nullptr);
  EXPECT_EQ(ws, int(std::ceil(width("abcd") + 8)));

  // Bytes that are no UTF-8 decode to replacement code points and are drawn like any glyph.
  auto odd = rasterizeText(font, "a\xF8\xFF" "b\xE2", ws, hs, 13);
  EXPECT_NE(odd, nullptr);
}

} // namespace

// Distance glows, compositing and PNG files in and out of pixel bitmaps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Bundle.h"
#include "CDIB.h"
#include "DibGlow.h"
#include "PngIO.h"

namespace {

// Holds one reference to a bitmap and gives it back at the end of the scope. Null is accepted, as
// CDIB::fromPNG can return it. It must not be copied, since both copies would then call forget on
// the same reference.
struct Owned {
  CDIB* dib;
  explicit Owned(CDIB* d) : dib(d) {}
  ~Owned() {
    if (dib) dib->forget();
  }
};

// For bitmaps with one byte per pixel, such as the glow masks; of a colour pixel it would give
// only the lowest byte.
uint8_t byteOf(const CDIB* d, int x, int y) { return uint8_t(d->getPixel(x, y)); }

TEST(DistanceGlow, OutsideGlowFollowsTheEuclideanDistance) {
  Owned source(new CDIB(9, 9, true));
  source.dib->row(4)[4] = 0xFFFFFFFF;
  source.dib->row(4)[8] = 0x80808080;  // half covered: half a pixel away
  Owned mask(new CDIB(9, 9, false));
  // The glow is multiplied with what the mask holds, so a full mask shows it nearly unchanged. The
  // dirty flag is cleared afterwards so that the glow has to set it.
  mask.dib->fill(0xFFFFFFFF);
  mask.dib->setDirty(false);
  distanceGlow(source.dib, mask.dib, 2, kGlowOutside);
  EXPECT_TRUE(mask.dib->isDirty());
  struct Case {
    int x, y;
    uint8_t value;
  };
  // The glow is full up to distance 2 and falls to 0 at 3. Multiplied with the mask's 255, 195 x
  // 255 >> 8 gives 194 and 44 x 255 >> 8 gives 43.
  const Case cases[] = {
      {4, 4, 0},    // covered: no glow under the text
      {3, 4, 254},  // distance 1: full (255 x 255 >> 8)
      {4, 2, 254},  // distance 2: still full
      {2, 3, 194},  // distance sqrt 5: f = 255 - round(0.236 x 255) = 195
      {2, 2, 43},   // distance sqrt 8: f = 44
      {1, 4, 0},    // distance 3: beyond size + 1
      {0, 0, 0},
      {8, 4, 254},  // the half-covered pixel itself is near, not covered
  };
  for (const auto& c : cases) EXPECT_EQ(byteOf(mask.dib, c.x, c.y), c.value) << c.x << "," << c.y;
}

TEST(DistanceGlow, InsideGlowKeepsAnEdgeRingOnAllFourSides) {
  Owned source(new CDIB(6, 5, true));
  source.dib->fill(0xFFFFFFFF);
  Owned target(new CDIB(6, 5, false));
  target.dib->fill(0xFFFFFFFF);
  distanceGlow(source.dib, target.dib, 1, kGlowInside);
  // One pixel from each side: top, left, right and bottom.
  for (auto [x, y] : {std::pair{2, 0}, {0, 2}, {5, 2}, {2, 4}}) EXPECT_EQ(byteOf(target.dib, x, y), 254) << x << y;
  EXPECT_EQ(byteOf(target.dib, 2, 2), 0);
  // With size 1 the fall starts at distance 1: f = 255 - round(0.414 x 255) = 149, and 149 x 255
  // >> 8 = 148.
  EXPECT_EQ(byteOf(target.dib, 1, 1), 148);  // diagonal neighbour of the edge: sqrt 2 away
}

TEST(DistanceGlow, TargetsOfAnotherSizeAndTinyBitmaps) {
  Owned source(new CDIB(1, 1, true));
  source.dib->fill(0xFFFFFFFF);
  Owned target(new CDIB(3, 3, false));
  target.dib->fill(0xFFFFFFFF);
  distanceGlow(source.dib, target.dib, 2, kGlowOutside);
  EXPECT_EQ(byteOf(target.dib, 0, 0), 0);
  EXPECT_EQ(byteOf(target.dib, 2, 2), 255);  // outside the source: untouched
  // Now the source is the larger one. Nothing is compared; the call only has to stay within both
  // bitmaps.
  distanceGlow(target.dib, source.dib, 2, kGlowInside);
}

TEST(CompositeOver, TintsBlendsAndClips) {
  Owned source(new CDIB(2, 2, true));
  source.dib->fill(0xFFFFFFFF);
  Owned dest(new CDIB(3, 3, true));
  // The tint has red in its lowest byte, while pixels have it above green and blue, so 0x0000FF
  // comes out red. The area is larger than the source, and only the 2 by 2 pixels it has are
  // drawn.
  compositeOver(source.dib, dest.dib, CRect(1, 1, 5, 5), 0x0000FF, CPoint(0, 0));
  EXPECT_EQ(dest.dib->getPixel(1, 1), 0xFFFD0000u);  // red tint: 255 x 255 x 255 >> 16
  EXPECT_EQ(dest.dib->getPixel(2, 2), 0xFFFD0000u);
  EXPECT_EQ(dest.dib->getPixel(0, 0), 0u);
  // Areas hanging off either bitmap are cut, not written.
  compositeOver(source.dib, dest.dib, CRect(-1, -1, 9, 9), 0xFFFFFF, CPoint(1, 1));
  EXPECT_EQ(dest.dib->getPixel(0, 0), 0u);
  // The source's first column would land at x = 7 in a target 3 wide, so nothing is drawn. In the
  // next call the offset starts beyond the source.
  compositeOver(source.dib, dest.dib, CRect(2, 2, 9, 9), 0xFFFFFF, CPoint(-5, 0));
  compositeOver(source.dib, dest.dib, CRect(0, 0, 3, 3), 0xFFFFFF, CPoint(7, 7));
  // Alpha: sa + (255 - sa) x da >> 8, which leaves half over opaque one step below opaque.
  Owned half(new CDIB(1, 1, true));
  half.dib->fill(0x80808080);
  Owned grey(new CDIB(1, 1, true));
  grey.dib->fill(0xFF000000);
  compositeOver(half.dib, grey.dib, CRect(0, 0, 1, 1), 0xFFFFFF, CPoint());
  // 128 + (127 x 255 >> 8) = 128 + 126 = 254.
  EXPECT_EQ(grey.dib->getPixel(0, 0) >> 24, 254u);
}

std::filesystem::path outputDir() { return std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR); }

TEST(PngFiles, WriteAndReadBackPremultipliedPixels) {
  Owned dib(new CDIB(3, 2, true));
  dib.dib->row(0)[0] = 0xFFFF0000;  // opaque red
  dib.dib->row(0)[1] = 0xFF00FF00;
  // PNG stores colours not multiplied by alpha, so red 64 at alpha 128 is written as about 128 and
  // multiplied back to 64 on reading.
  dib.dib->row(0)[2] = 0x80400000;  // half-transparent red, premultiplied
  const auto path = outputDir() / "png_roundtrip.png";
  ASSERT_TRUE(writePNG(*dib.dib, path.string()));
  std::ifstream in(path, std::ios::binary);
  // fromPNG takes the file's bytes, not its path. The extra parentheses keep this from being
  // parsed as a function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Owned back(CDIB::fromPNG(bytes));
  ASSERT_NE(back.dib, nullptr);
  EXPECT_EQ(back.dib->getWidth(), 3);
  EXPECT_EQ(back.dib->getPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(back.dib->getPixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(back.dib->getPixel(2, 0), 0x80400000u);
  // The second row was never written, so a new bitmap starts out fully transparent.
  EXPECT_EQ(back.dib->getPixel(0, 1), 0u);

  EXPECT_EQ(CDIB::fromPNG("not a png"), nullptr);
  EXPECT_EQ(CDIB::fromPNG(""), nullptr);
  Owned empty(new CDIB(0, 0, true));
  EXPECT_FALSE(writePNG(*empty.dib, (outputDir() / "empty.png").string()));
}

TEST(PngFiles, BundleBitmapsByResourceNumber) {
  const auto folder = outputDir() / "dib_resources";
  std::filesystem::create_directories(folder);
  Owned red(new CDIB(4, 3, true));
  red.dib->fill(0xFFFF0000);
  ASSERT_TRUE(writePNG(*red.dib, (folder / "101.png").string()));
  std::ofstream(folder / "103.png") << "garbage";
  // Bitmaps made from a number are now looked up here as the number plus ".png". The setting
  // outlasts this test's objects.
  cf::setResourcesFolderOverride(folder.string());

  Owned loaded(new CDIB(101L));
  ASSERT_TRUE(loaded.dib->hasPixels());
  EXPECT_EQ(loaded.dib->getWidth(), 4);
  EXPECT_EQ(loaded.dib->getHeight(), 3);
  EXPECT_EQ(loaded.dib->getPixel(3, 2), 0xFFFF0000u);
  EXPECT_TRUE(loaded.dib->isDirty());
  // 102 has no file and 103 is not a PNG. Both give a bitmap object without pixels and with width
  // 0, so callers have to ask hasPixels.
  for (long missing : {102L, 103L}) {
    Owned none(new CDIB(missing));
    EXPECT_FALSE(none.dib->hasPixels());
    EXPECT_EQ(none.dib->getWidth(), 0);
  }
  cf::setResourcesFolderOverride("");
}

} // namespace

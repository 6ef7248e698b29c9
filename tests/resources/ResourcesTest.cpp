// The bundle's resources as the editor finds them: both fonts (icons at the controls' symbol code
// points, letters as the font had them), their licences, the pixel-font strip and the JSON
// resources. Sample renderings go to resources-samples/ beside the test binary.
#include <gtest/gtest.h>

#include <cJSON.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Bundle.h"
#include "CDIB.h"
#include "PixelFont.h"
#include "PngIO.h"
#include "TrueTypeFont.h"

namespace {

const std::string kTestResources = std::string(QUINTARA_TEST_BUNDLE) + "/Contents/Resources";
const std::string kShippedResources = std::string(QUINTARA_SHIPPED_BUNDLE) + "/Contents/Resources";

// Points the bundle lookup at a resources folder for the life of the object.
class ResourcesFolder {
public:
  // The override belongs to the process, not to this object, and the destructor sets a fixed value
  // instead of the folder that was active before. Two of these objects must therefore not be
  // nested: the end of the inner one would also end the outer one's folder.
  explicit ResourcesFolder(const std::string& folder) { cf::setResourcesFolderOverride(folder); }
  ~ResourcesFolder() { cf::setResourcesFolderOverride(""); }
};

std::string readResource(const char* name, const char* type) {
  // The override has to outlive the read below, so it is a named local and not a temporary. The
  // read uses EXPECT_TRUE because an ASSERT cannot leave a function that returns a value; after a
  // failure the caller goes on with whatever is in bytes.
  ResourcesFolder folder(kTestResources);
  std::string bytes;
  EXPECT_TRUE(cf::readResource(name, type, bytes)) << name << "." << type;
  return bytes;
}

// Encodes one code point in at most three bytes, so cp must not exceed 0xFFFF; the largest in the
// icon table is 0xF129. U+0103 takes the middle branch: 0x103 >> 6 is 4 and the low six bits are
// 3, giving C4 83. U+F129 takes the last branch and gives EF 84 A9.
std::string utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

// Lets unique_ptr own a parsed tree. Items, keys and string values reached through the tree belong
// to it, so they are valid only while the Json object lives.
struct JsonDeleter {
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// Every resource made or copied for the bundle, by the name and type the code asks for.
struct ResourceName {
  const char* name;
  const char* type;
};
constexpr ResourceName kResources[] = {
    {"defaults", "json"},          {"uisettings", "json"},           {"Montserrat-Bold", "TTF"},
    {"OpenSans-Regular", "TTF"},   {"Montserrat-Bold-LICENSE", "txt"}, {"OpenSans-Regular-LICENSE", "txt"},
    {"101", "png"},
};

TEST(BundleResources, BothBundlesHoldTheSameResources) {
  for (const ResourceName& r : kResources) {
    SCOPED_TRACE(std::string(r.name) + "." + r.type);
    std::string tested, shipped;
    {
      // The inner blocks end one override before the next begins, so the second read cannot be
      // affected by the destructor of the first object.
      ResourcesFolder folder(kTestResources);
      ASSERT_TRUE(cf::readResource(r.name, r.type, tested));
    }
    {
      ResourcesFolder folder(kShippedResources);
      ASSERT_TRUE(cf::readResource(r.name, r.type, shipped));
    }
    // Two empty files would compare equal, so emptiness is checked separately.
    EXPECT_FALSE(tested.empty());
    // Compared inside EXPECT_TRUE, a mismatch does not print the two byte strings, which for fonts
    // and the image are binary.
    EXPECT_TRUE(tested == shipped);
  }
}

TEST(BundleResources, LicencesNameWhatTheFontsCarry) {
  struct Case {
    const char* name;
    std::vector<const char*> phrases;
  };
  for (const Case& c : {
           Case{"Montserrat-Bold-LICENSE", {"Montserrat", "SIL OPEN FONT LICENSE Version 1.1", "Font Awesome"}},
           Case{"OpenSans-Regular-LICENSE", {"Open Sans", "Apache License", "Version 2.0"}},
       }) {
    // A failed read is reported by the helper and the phrase checks still run on the text, so a
    // missing file shows up as several failures.
    const std::string text = readResource(c.name, "txt");
    for (const char* phrase : c.phrases) EXPECT_NE(text.find(phrase), std::string::npos) << c.name << ": " << phrase;
  }
}

// --- Fonts ------------------------------------------------------------------------------------

struct Fonts {
  // montserrat is the bundled font with the icons in it. source is the font file it is compared
  // with, read from its own path and not through the bundle lookup.
  std::unique_ptr<TrueTypeFont> montserrat = TrueTypeFont::fromData(readResource("Montserrat-Bold", "TTF"));
  std::unique_ptr<TrueTypeFont> openSans = TrueTypeFont::fromData(readResource("OpenSans-Regular", "TTF"));
  std::unique_ptr<TrueTypeFont> source = TrueTypeFont::fromFile(QUINTARA_MONTSERRAT_SOURCE);
};

const Fonts& fonts() {
  // Loaded once, on the first call, and shared by the tests after that. A failed resource read is
  // reported in whichever test comes first; later tests would just see a null pointer, which is
  // why they assert the fonts they use before dereferencing them.
  static const Fonts loaded;
  return loaded;
}

// The code points that controls draw as symbols from "Montserrat-Bold", and those the layout may
// use for its buttons. Carets are smaller than the other icons.
struct Icon {
  // cp is looked up in the font, use is just the label in failure traces, and caret selects the
  // height limits in IconsSitWithTheLetters.
  uint32_t cp;
  const char* use;
  bool caret;
};
constexpr Icon kIcons[] = {
    {0x0103, "link button", false},
    {0x0104, "bypass button", false},
    {0x010A, "menu triangle, ascending sort mark", true},
    {0x010B, "descending sort mark", true},
    {0x0112, "lock button off", false},
    {0x0113, "lock button on", false},
    {0x0145, "listen button", false},
    {0x0146, "listen selector 1", false},
    {0x0147, "listen selector 2", false},
    {0xF129, "tooltip bar info mark", false},
    {0xF013, "setup (layout)", false},
    {0xF0E2, "undo (layout)", false},
    {0xF01E, "redo (layout)", false},
    {0xF07C, "import (layout)", false},
    {0xF00D, "close (layout)", false},
    {0xF0D9, "previous (layout)", false},
    {0xF0DA, "next (layout)", false},
};

// stb_truetype allocates the vertex array, so it is copied into a vector and released here. A
// glyph without contours, such as the space, yields zero vertices and an empty vector; max keeps a
// negative count from forming a bad range.
std::vector<stbtt_vertex> outline(const TrueTypeFont& font, int glyph) {
  stbtt_vertex* vertices = nullptr;
  const int n = stbtt_GetGlyphShape(font.info(), glyph, &vertices);
  std::vector<stbtt_vertex> copy(vertices, vertices + std::max(n, 0));
  stbtt_FreeShape(font.info(), vertices);
  return copy;
}

// Compares two glyphs by advance, left side bearing and outline, all in unscaled font units, so no
// rasterising or rounding is involved. The glyph indices themselves may differ between the fonts
// and are not compared.
bool sameGlyph(const TrueTypeFont& a, int ga, const TrueTypeFont& b, int gb) {
  int advanceA = 0, advanceB = 0, lsbA = 0, lsbB = 0;
  stbtt_GetGlyphHMetrics(a.info(), ga, &advanceA, &lsbA);
  stbtt_GetGlyphHMetrics(b.info(), gb, &advanceB, &lsbB);
  const std::vector<stbtt_vertex> va = outline(a, ga), vb = outline(b, gb);
  // stbtt_vertex has no equality operator, so the fields are compared one by one: segment type,
  // end point and the control point of a quadratic curve.
  auto same = [](const stbtt_vertex& p, const stbtt_vertex& q) {
    return p.type == q.type && p.x == q.x && p.y == q.y && p.cx == q.cx && p.cy == q.cy;
  };
  // The size test must come before std::equal, which reads as many elements from vb as va has and
  // would run past the end of a shorter vb.
  return advanceA == advanceB && lsbA == lsbB && va.size() == vb.size() &&
         std::equal(va.begin(), va.end(), vb.begin(), same);
}

// Ink rows of a rendered text at a pixel height: first and last row with coverage, the image height.
struct Ink {
  // A top of -1 means that no ink was found. rows() still returns 1 then (-1 - -1 + 1), so check
  // top, or demand more rows than that, before relying on rows() or middle().
  int top = -1, bottom = -1, height = 0, width = 0;
  float middle() const { return (top + bottom) / 2.0f; }
  int rows() const { return bottom - top + 1; }
};

Ink inkOf(const TrueTypeFont& font, const std::string& text, float pixelHeight) {
  Ink ink;
  // The width and height are filled in by the rasteriser. Without a coverage image the function
  // returns early with top and bottom still at -1.
  std::unique_ptr<uint8_t[]> coverage = rasterizeText(&font, text.c_str(), ink.width, ink.height, pixelHeight);
  if (!coverage) return ink;
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x)
      if (coverage[size_t(y) * size_t(ink.width) + size_t(x)]) {
        // top is set once, by the first row with ink, while bottom moves on with each such row and
        // ends at the last one. One covered pixel settles a row, hence the break.
        if (ink.top < 0) ink.top = y;
        ink.bottom = y;
        break;
      }
  return ink;
}

TEST(BundleFonts, BothLoad) {
  ASSERT_NE(fonts().montserrat, nullptr);
  ASSERT_NE(fonts().openSans, nullptr);
  ASSERT_NE(fonts().source, nullptr) << QUINTARA_MONTSERRAT_SOURCE;
}

// Each symbol code point shows an icon: a glyph of its own, not the letter the font had there.
TEST(BundleFonts, SymbolCodePointsShowIcons) {
  const Fonts& f = fonts();
  ASSERT_TRUE(f.montserrat && f.source);
  std::set<int> glyphs;
  for (const Icon& icon : kIcons) {
    SCOPED_TRACE(icon.use);
    // Index 0 is the glyph a TrueType font shows for a missing character, so a code point that
    // maps to it has no icon.
    const int glyph = f.montserrat->glyphIndex(icon.cp);
    ASSERT_NE(glyph, 0) << std::hex << icon.cp;
    EXPECT_FALSE(outline(*f.montserrat, glyph).empty());
    // insert reports false in second when the glyph is already in the set, which catches two code
    // points that lead to one icon.
    EXPECT_TRUE(glyphs.insert(glyph).second) << "shares its glyph with another icon";
    // The source font may have no glyph at this code point; then there is no letter the icon could
    // be mistaken for and the comparison is skipped.
    if (const int letter = f.source->glyphIndex(icon.cp)) {
      EXPECT_FALSE(sameGlyph(*f.montserrat, glyph, *f.source, letter)) << "still the letter";
    }
  }
}

// Icons sit on the letters: at 32 px their ink is centred on the cap height's middle and about
// as tall as a capital (carets about half as tall), and nothing is cut off.
TEST(BundleFonts, IconsSitWithTheLetters) {
  const TrueTypeFont* font = fonts().montserrat.get();
  ASSERT_NE(font, nullptr);
  // H has a flat top and foot, so its ink rows measure the cap height without the overshoot of
  // round letters.
  const Ink capital = inkOf(*font, "H", 32);
  ASSERT_GT(capital.rows(), 15);
  for (const Icon& icon : kIcons) {
    SCOPED_TRACE(icon.use);
    const Ink ink = inkOf(*font, utf8(icon.cp), 32);
    // At least one empty row must remain above the ink, and the next line asks the same below it.
    // Ink touching the edge of the image could have been cut off. An icon without ink has top -1
    // and fails here, before its rows are used.
    ASSERT_GE(ink.top, 1);
    EXPECT_LT(ink.bottom, ink.height - 1);
    EXPECT_NEAR(ink.middle(), capital.middle(), 2.5f);
    // Height is judged as a share of the capital. If H covered 23 rows, a normal icon could cover
    // 17 to 31 rows (0.74 to 1.35) and a caret 7 to 16 (0.30 to 0.70).
    const float relative = float(ink.rows()) / float(capital.rows());
    if (icon.caret) {
      EXPECT_GT(relative, 0.3f);
      EXPECT_LT(relative, 0.7f);
    } else {
      EXPECT_GT(relative, 0.7f);
      EXPECT_LT(relative, 1.35f);
    }
  }
}

// Everything but the symbol code points is the font as it came: every letter of Latin-1 and the
// characters the text code substitutes or appends.
TEST(BundleFonts, LettersStayAsTheFontHadThem) {
  const Fonts& f = fonts();
  ASSERT_TRUE(f.montserrat && f.source);
  std::vector<uint32_t> codePoints = {0x2022, 0x2026, 0x2190, 0x2192, 0x20AC};
  // Runs on past Latin-1 to U+017F, where several icon code points lie, and leaves out the control
  // characters 0x7F to 0x9F.
  for (uint32_t cp = 0x20; cp < 0x180; ++cp)
    if (cp < 0x7F || cp >= 0xA0) codePoints.push_back(cp);
  int compared = 0;
  for (uint32_t cp : codePoints) {
    // Icon code points are meant to differ from the source; SymbolCodePointsShowIcons covers them.
    if (std::any_of(std::begin(kIcons), std::end(kIcons), [cp](const Icon& i) { return i.cp == cp; })) continue;
    const int before = f.source->glyphIndex(cp);
    if (!before) continue;
    ++compared;
    EXPECT_TRUE(sameGlyph(*f.montserrat, f.montserrat->glyphIndex(cp), *f.source, before)) << std::hex << cp;
  }
  // Guards against a loop that skips nearly everything and passes. The list holds 95 + 224 + 5 =
  // 324 code points, 9 of them are icons, so 315 can be compared and at most 14 may be absent from
  // the source font.
  EXPECT_GT(compared, 300);
  // Line metrics are stored apart from the outlines, so equal glyphs do not prove them equal.
  EXPECT_EQ(f.montserrat->ascender(), f.source->ascender());
  EXPECT_EQ(f.montserrat->descender(), f.source->descender());
}

// The glyph atlases draw U+2022 for '$', U+2190 for '~' and U+2192 for byte 127; shortened texts
// end in U+2026. Open Sans has no arrows.
TEST(BundleFonts, SubstitutedCharactersHaveGlyphs) {
  ASSERT_TRUE(fonts().montserrat && fonts().openSans);
  for (uint32_t cp : {0x2022u, 0x2026u, 0x2190u, 0x2192u}) EXPECT_NE(fonts().montserrat->glyphIndex(cp), 0) << cp;
  for (uint32_t cp : {0x2022u, 0x2026u}) EXPECT_NE(fonts().openSans->glyphIndex(cp), 0) << cp;
}

// --- Pixel-font strip -------------------------------------------------------------------------

struct Strip {
  // The image is given up with forget() and not with delete. Objects that draw from it, such as a
  // PixelFont, are declared after the Strip in the tests, so they are destroyed before it lets go
  // of the image.
  CDIB* dib = nullptr;
  Strip() {
    // The constructor below looks up image 101 while this override is active; the override ends
    // with the Strip constructor.
    ResourcesFolder folder(kTestResources);
    dib = new CDIB(101L);
  }
  ~Strip() { dib->forget(); }
};

// Counts the inked pixels in one row of a cell. Cells are 7 pixels wide and lie side by side, so
// cell 3 covers columns 21 to 27. Testing the red byte alone is enough, since strip pixels are
// either 0 or opaque white.
int cellInk(const CDIB& strip, int cell, int row) {
  int n = 0;
  for (int x = 0; x < 7; ++x) n += (strip.getPixel(cell * 7 + x, row) & 0x00FF0000u) != 0;
  return n;
}

TEST(PixelFontStrip, SeventyCellsOfWhiteCoverage) {
  Strip strip;
  ASSERT_TRUE(strip.dib->hasPixels());
  ASSERT_EQ(strip.dib->getWidth(), 70 * 7);
  ASSERT_EQ(strip.dib->getHeight(), 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 70 * 7; ++x) {
      const uint32_t p = strip.dib->getPixel(x, y);
      // With just these two values, one colour channel can stand for the coverage, which cellInk
      // and the sample code below depend on.
      ASSERT_TRUE(p == 0 || p == 0xFFFFFFFFu) << x << "," << y << ": " << std::hex << p;
    }
  PixelFont font(strip.dib);
  EXPECT_EQ(font.getGlyphCount(), 70);
  EXPECT_EQ(font.getCellWidth(), 7);
  EXPECT_EQ(font.getSpacing(), 1);
  // Holds the 63 pixels of each cell seen so far; a failed insert means that two characters look
  // the same.
  std::set<std::vector<uint32_t>> distinct;
  for (int cell = 0; cell < 70; ++cell) {
    std::vector<uint32_t> pixels;
    int ink = 0;
    for (int y = 0; y < 9; ++y) {
      ink += cellInk(*strip.dib, cell, y);
      for (int x = 0; x < 7; ++x) pixels.push_back(strip.dib->getPixel(cell * 7 + x, y));
    }
    EXPECT_GT(ink, 0) << kPixelFontGlyphOrder[cell];
    EXPECT_TRUE(distinct.insert(pixels).second) << kPixelFontGlyphOrder[cell] << " repeats another glyph";
  }
}

TEST(PixelFontStrip, GlyphsStandOnOneBaseline) {
  Strip strip;
  ASSERT_EQ(strip.dib->getWidth(), 70 * 7);
  const std::string order = kPixelFontGlyphOrder;
  // Rows count from the top of the cell: capitals start in row 0, small letters in row 2, the
  // baseline is row 6, and rows 7 and 8 are for descenders. A character in none of the three
  // lists, such as 'i', gets no check of its top.
  const std::string descending = "gjpqy,";
  const std::string tall = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZbdfhklt%#/";
  const std::string small = "acemnorsuvwxz";
  for (size_t cell = 0; cell < order.size(); ++cell) {
    const char c = order[cell];
    SCOPED_TRACE(std::string(1, c));
    const int cellIndex = int(cell);
    const bool descends = cellInk(*strip.dib, cellIndex, 7) + cellInk(*strip.dib, cellIndex, 8) > 0;
    // Works in both directions: a listed character must reach below the baseline and an unlisted
    // one must not.
    EXPECT_EQ(descends, descending.find(c) != std::string::npos);
    if (tall.find(c) != std::string::npos) {
      EXPECT_GT(cellInk(*strip.dib, cellIndex, 0), 0);
    }
    if (small.find(c) != std::string::npos) {
      EXPECT_EQ(cellInk(*strip.dib, cellIndex, 0) + cellInk(*strip.dib, cellIndex, 1), 0);
      EXPECT_GT(cellInk(*strip.dib, cellIndex, 2), 0);
    }
    // The minus and plus signs float above the baseline, and descenders were checked above, so
    // these are exempt.
    if (c != '-' && c != '+' && descending.find(c) == std::string::npos) {
      EXPECT_GT(cellInk(*strip.dib, cellIndex, 6), 0);  // on the baseline
    }
  }
  // Narrow glyphs are narrow: the font measures each from its cell's left edge.
  PixelFont font(strip.dib);
  // The numbers are ink widths in pixels. A single character measures its ink plus one pixel of
  // spacing, so 'M' gives 5 + 1 = 6 although its cell is 7 wide.
  const std::map<char, int> widths = {{'M', 5}, {'1', 4}, {'I', 3}, {'i', 1}, {'l', 2}, {'.', 2}, {':', 2}, {'-', 4}};
  for (const auto& [c, width] : widths) EXPECT_EQ(font.textWidth(std::string(1, c).c_str()), width + 1) << c;
}

// --- JSON resources ---------------------------------------------------------------------------

TEST(JsonResources, UiSettingsIsATreeOfCategoriesAndItems) {
  // The tree keeps copies of the text it was parsed from, so the temporary string may go. Invalid
  // JSON gives a null tree, for which cJSON_IsObject is false.
  Json tree(cJSON_Parse(readResource("uisettings", "json").c_str()));
  ASSERT_TRUE(cJSON_IsObject(tree.get()));
  EXPECT_GT(cJSON_GetArraySize(tree.get()), 0);
  const cJSON* category = nullptr;
  cJSON_ArrayForEach(category, tree.get()) {
    ASSERT_TRUE(cJSON_IsObject(category)) << category->string;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, category) {
      ASSERT_TRUE(cJSON_IsObject(item)) << item->string;
      // "value" is optional, but must be a number where it occurs.
      if (const cJSON* value = cJSON_GetObjectItemCaseSensitive(item, "value")) {
        EXPECT_TRUE(cJSON_IsNumber(value)) << item->string;
      }
    }
  }
}

// The choices are stored by index: an On/Off item must list "Off" first.
TEST(JsonResources, DefaultsListEveryPreferenceTheCodeReads) {
  Json schema(cJSON_Parse(readResource("defaults", "json").c_str()));
  ASSERT_TRUE(cJSON_IsObject(schema.get()));
  struct Case {
    const char* name;
    std::vector<std::string> values;
  };
  // Each listed preference must exist with exactly these choices in this order, since the position
  // is what gets stored: "Med" is 1 and "Broad" is 2. Further entries in the file do not fail the
  // test.
  for (const Case& c : {
           Case{"Mouseover Help", {"Off", "On"}},
           Case{"Slider Tooltips", {"Off", "On"}},
           Case{"Hide Mouse", {"Off", "On"}},
           Case{"ProTools Opt/Shift", {"Off", "On"}},
           Case{"OpenGL", {"Off", "On"}},
           Case{"MouseWheel Sensitivity", {"Fine", "Med", "Broad"}},
       }) {
    SCOPED_TRACE(c.name);
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(schema.get(), c.name);
    ASSERT_TRUE(cJSON_IsObject(item));
    std::vector<std::string> values;
    const cJSON* value = nullptr;
    // If "values" is missing the loop body does not run, and the comparison below fails on the
    // empty list.
    cJSON_ArrayForEach(value, cJSON_GetObjectItemCaseSensitive(item, "values")) {
      ASSERT_TRUE(cJSON_IsString(value));
      values.emplace_back(value->valuestring);
    }
    EXPECT_EQ(values, c.values);
    // The default is given as the text of a choice, not as its index, and must be one of the
    // listed values. A missing or non-text value yields null here.
    const char* current = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(item, "value"));
    ASSERT_NE(current, nullptr);
    EXPECT_NE(std::find(values.begin(), values.end(), current), values.end());
  }
}

// --- Samples to look at -----------------------------------------------------------------------

const std::filesystem::path kSamples = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "resources-samples";
constexpr uint32_t kBackground = 0xFF1E1A15;  // the window's dark ground

// Coverage over the dark ground in the given 0xRRGGBB colour, magnified.
void writeCoverage(const uint8_t* coverage, int w, int h, uint32_t colour, int magnify, const std::string& file) {
  CDIB image(w * magnify, h * magnify, false);
  // A failed ASSERT leaves just this helper; the calling test carries on with its next image.
  ASSERT_TRUE(image.hasPixels());
  for (int y = 0; y < h * magnify; ++y)
    for (int x = 0; x < w * magnify; ++x) {
      // Integer division maps each enlarged pixel back to its source: at magnify 3, columns 6 to 8
      // read column 2.
      const unsigned k = coverage[size_t(y / magnify) * size_t(w) + size_t(x / magnify)];
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const unsigned bg = (kBackground >> shift) & 0xFF, fg = (colour >> shift) & 0xFF;
        // Blends each channel by coverage k, where 0 gives the ground and 255 the full colour. For
        // blue 0xC6 over 0x15 at k = 128: (21 * 127 + 198 * 128) / 255 = 109.
        out |= ((bg * (255 - k) + fg * k) / 255) << shift;
      }
      image.row(y)[x] = out;
    }
  std::filesystem::create_directories(kSamples);
  EXPECT_TRUE(writePNG(image, (kSamples / file).string()));
}

TEST(ResourceSamples, IconsBesideLettersAndThePixelFont) {
  const TrueTypeFont* font = fonts().montserrat.get();
  ASSERT_NE(font, nullptr);
  std::string icons = "Hx";
  for (const Icon& icon : kIcons) icons += " " + utf8(icon.cp);
  const std::string menu = "Default " + utf8(0x010A) + "  Sort " + utf8(0x010A) + utf8(0x010B) + "  " +
                           utf8(0x0104) + " BYPASS  " + utf8(0x0103) + " Link  " + utf8(0xF129) + " Info";
  for (const auto& [text, size, file] : {std::tuple{icons, 16.0f, "icons-16.png"}, std::tuple{icons, 32.0f, "icons-32.png"},
                                         std::tuple{menu, 14.0f, "controls-14.png"}}) {
    int w = 0, h = 0;
    std::unique_ptr<uint8_t[]> coverage = rasterizeText(font, text.c_str(), w, h, size);
    ASSERT_TRUE(coverage);
    writeCoverage(coverage.get(), w, h, 0x8BAFC6, 3, file);
  }

  Strip strip;
  ASSERT_TRUE(strip.dib->hasPixels());
  // One byte of coverage per pixel, row after row without padding, the layout writeCoverage
  // expects.
  std::vector<uint8_t> cells(size_t(strip.dib->getWidth()) * 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < strip.dib->getWidth(); ++x) cells[size_t(y) * size_t(strip.dib->getWidth()) + size_t(x)] =
        uint8_t((strip.dib->getPixel(x, y) >> 16) & 0xFF);
  writeCoverage(cells.data(), strip.dib->getWidth(), 9, 0xFFFFFF, 3, "pixel-font-strip.png");

  // A few lines drawn with the software pixel font, as meters and value texts draw them.
  PixelFont pixels(strip.dib);
  const char* lines[] = {"Quintara 12-TET C3 (60) = 261.63Hz", "-18.0 dB +3.5% 1/1 #4: Broad, Med, Fine",
                         "0123456789 jumpy quick fox, gyp."};
  // Three lines at a pitch of 12: they start at rows 2, 14 and 26, and the 9 rows of the last end
  // at row 34, inside the 36.
  CDIB text(260, 12 * 3, true);
  ASSERT_TRUE(text.hasPixels());
  for (int i = 0; i < 3; ++i) {
    int x = 2;
    // drawChar returns the advance, so x follows the width of each glyph. The cast keeps a char
    // above 127 from becoming negative.
    for (const char* c = lines[i]; *c; ++c) x += pixels.drawChar(text, x, 2 + 12 * i, uint8_t(*c), 1.0f, 0xFFFFFF, true);
  }
  std::vector<uint8_t> coverage(size_t(text.getWidth()) * size_t(text.getHeight()));
  // The text was drawn in white, so its red byte serves as coverage and the real colour is applied
  // when the sample is written.
  for (int y = 0; y < text.getHeight(); ++y)
    for (int x = 0; x < text.getWidth(); ++x)
      coverage[size_t(y) * size_t(text.getWidth()) + size_t(x)] = uint8_t((text.getPixel(x, y) >> 16) & 0xFF);
  writeCoverage(coverage.data(), text.getWidth(), text.getHeight(), 0xBE8F57, 3, "pixel-font-text.png");
}

} // namespace
